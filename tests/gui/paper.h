// What a test printer put on paper, read back: its PostScript rendered by
// Ghostscript and read with pdftotext, each word at its place in the printer's
// device units.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The tests' printers, which print PostScript to files: to paperUnixPath(),
// and to a file in a missing folder; and one whose name the code page can't
// hold, also to paperUnixPath(). They are made in the Wine prefix, the first
// as the default printer, by the setup program that the environment variable
// SORVANE_ADD_PRINTERS names; its folder takes the paper.
extern const char paperPrinter[];
extern const char nowherePrinter[];
extern const wchar_t paperPrinterNamedInCyrillic[];
std::string paperUnixPath();
std::string paperPath(); // the same file, as this program names it

class TestPrinters : public ::testing::Environment {
  public:
    void SetUp() override;
};

// The printer's page as a program measures it in the default font.
struct PrinterGeometry {
    int dpi = 0;
    int offsetX = 0, offsetY = 0; // of the printable area on the paper
    int width = 0, height = 0;    // HORZRES, VERTRES
    int lineHeight = 0, characterWidth = 0;
    int linesPerPage() const { return height / lineHeight; } // L
};
PrinterGeometry geometryOf(const char* printer);

// One printed line: the words on one height, joined with as many spaces as
// their gaps hold characters, the LF and any other unprinted glyph as a gap.
struct PrintedLine {
    int top = 0, left = 0, right = 0; // device units of the printable area
    std::string text;
};
using PrintedPage = std::vector<PrintedLine>;

// Renders a PostScript file (a Unix path) and reads its pages; false with
// nothing read when it is no PostScript a renderer takes.
bool readPaper(const std::string& unixPostScript, const PrinterGeometry& geometry,
               std::vector<PrintedPage>& pages);
