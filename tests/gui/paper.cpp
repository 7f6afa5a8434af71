/*
 * Makes the test printers, measures their page and turns the PostScript they print back into lines
 * of text. The setup step has to run before a printer is measured, since the measuring opens it by
 * name. The measured page is then an input of the reading: its resolution and offsets place the
 * words, its line height and character width group and space them, so it has to belong to the
 * printer that wrote the file.
 */
#include "paper.h"

#include "driving.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>

const char paperPrinter[] = "Sorvane Paper";
const char nowherePrinter[] = "Sorvane Nowhere";
const wchar_t paperPrinterNamedInCyrillic[] = L"Sorvane Бумага";

static std::string setupProgram() {
    const char* setup = std::getenv("SORVANE_ADD_PRINTERS");
    return setup ? setup : "";
}

// The part before the last slash: "/opt/p/setup" gives "/opt/p". A value without a slash comes
// back whole.
static std::string paperFolder() {
    const std::string setup = setupProgram();
    return setup.substr(0, setup.find_last_of('/'));
}

std::string paperUnixPath() {
    return paperFolder() + "/paper.ps";
}

// Wine shows the Unix root as drive Z:, so "/opt/p/paper.ps" becomes "Z:\opt\p\paper.ps".
std::string paperPath() {
    std::string path = "Z:" + paperUnixPath();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// An ASCII text as the wide calls take it.
static std::wstring wideOf(const std::string& ascii) {
    // Each byte becomes one wide character, which is right for ASCII only: a letter of several
    // UTF-8 bytes would fall apart.
    return std::wstring(ascii.begin(), ascii.end());
}

void TestPrinters::SetUp() {
    ASSERT_FALSE(setupProgram().empty()) << "SORVANE_ADD_PRINTERS names no setup program";
    // Appended piece by piece: a text put in front of a string makes GCC 12
    // warn of an overlapping copy that does not happen.
    std::wstring line;
    // The closing space parts each word from the next. Quotes inside a word are not escaped, so no
    // word may hold one.
    auto quoted = [&](const std::wstring& word) {
        line += L'"';
        line += word;
        line += L"\" ";
    };
    quoted(wideOf(setupProgram()));
    line += L"600 ";
    quoted(wideOf(std::string(paperPrinter) + "=" + paperUnixPath()));
    quoted(wideOf(std::string(nowherePrinter) + "=" + paperFolder() + "/no-such-folder/paper.ps"));
    quoted(std::wstring(paperPrinterNamedInCyrillic) + L"=" + wideOf(paperUnixPath()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, hence the string's own buffer and not a
    // constant. The wide call carries the Cyrillic printer name whole.
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << "the printers' setup program could not be started";
    WaitForSingleObject(process.hProcess, 60000);
    // Starting at 1 makes an unread exit code count as a failure. A setup still running after the
    // minute reports STILL_ACTIVE, 259, and fails the check too.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    ASSERT_EQ(code, 0u) << "the printers could not be made: " << setupProgram();
}

// A printer that can't be opened gives all zeros, so check for that before dividing by the line
// height or character width.
PrinterGeometry geometryOf(const char* printer) {
    PrinterGeometry geometry;
    HDC dc = CreateDCA("WINSPOOL", printer, nullptr, nullptr);
    if (!dc)
        return geometry;
    geometry.dpi = GetDeviceCaps(dc, LOGPIXELSY);
    geometry.offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
    geometry.offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    geometry.width = GetDeviceCaps(dc, HORZRES);
    geometry.height = GetDeviceCaps(dc, VERTRES);
    SIZE extent{};
    // No font is selected, so this measures the context's default one. The width is the mean over
    // ten digits, rounded down: 605 units give 60.
    GetTextExtentPoint32A(dc, "0123456789", 10, &extent);
    geometry.lineHeight = extent.cy;
    geometry.characterWidth = extent.cx / 10;
    DeleteDC(dc);
    return geometry;
}

namespace {

struct Word {
    double xMin, yMin, xMax;
    std::string text;
};

// pdftotext's HTML escapes, and the characters it reads differently from
// Wine's PostScript: a soft hyphen for "-", a Greek question mark for ";" and
// the micro sign for the Greek letter mu, whose glyph has the name of both.
std::string plain(const std::string& text) {
    const std::pair<std::string, std::string> replaced[] = {
        {"\xC2\xAD", "-"}, {"\xCD\xBE", ";"}, {"\xC2\xB5", "\xCE\xBC"},
        {"&lt;", "<"},     {"&gt;", ">"},     {"&quot;", "\""},
        {"&apos;", "'"},   {"&#39;", "'"},    {"&amp;", "&"},
    };
    std::string result;
    // One pass, and what was replaced is not read again: "&amp;lt;" ends as "&lt;", not as "<".
    for (std::size_t at = 0; at < text.size();) {
        bool found = false;
        for (const auto& [from, to] : replaced)
            if (text.compare(at, from.size(), from) == 0) {
                result += to;
                at += from.size();
                found = true;
                break;
            }
        if (!found)
            result += text[at++];
    }
    return result;
}

} // namespace

bool readPaper(const std::string& unixPostScript, const PrinterGeometry& geometry,
               std::vector<PrintedPage>& pages) {
    pages.clear();
    const std::string pdf = unixPostScript + ".pdf", words = unixPostScript + ".html";
    // Results of an earlier run are removed first, so that a failed rendering can't leave them to
    // be read. The paths stand in single quotes and may not contain one.
    if (runUnix("rm -f '" + pdf + "' '" + words +
                "' && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile='" + pdf +
                "' '" + unixPostScript + "' && pdftotext -bbox '" + pdf + "' '" + words + "'") != 0)
        return false;
    std::string html = readFile("Z:" + words);
    // pdftotext measures in points, 72 to the inch, from the paper's edge. At 600 dpi a word at 72
    // points lies at 600 units, less the offset of the printable area.
    const double scale = geometry.dpi / 72.0;
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                          "yMax=\"[0-9.]+\">([^<]*)</word>");
    std::vector<std::vector<Word>> found;
    for (std::size_t at = 0; (at = html.find("<page ", at)) != std::string::npos;) {
        const std::size_t end = std::min(html.find("</page>", at), html.size());
        // Added before any word is found, so a blank page keeps its place in the count.
        found.emplace_back();
        const std::string body = html.substr(at, end - at);
        for (std::sregex_iterator it(body.begin(), body.end(), word), done; it != done; ++it)
            found.back().push_back({std::atof((*it)[1].str().c_str()) * scale - geometry.offsetX,
                                    std::atof((*it)[2].str().c_str()) * scale - geometry.offsetY,
                                    std::atof((*it)[3].str().c_str()) * scale - geometry.offsetX,
                                    plain((*it)[4].str())});
        at = end;
    }
    for (auto& onPage : found) {
        std::stable_sort(onPage.begin(), onPage.end(),
                         [](const Word& a, const Word& b) { return a.yMin < b.yMin; });
        PrintedPage printed;
        std::vector<Word> line;
        // Ends the line being gathered, its words put from left to right; with nothing gathered it
        // does nothing.
        auto close = [&] {
            if (line.empty())
                return;
            std::stable_sort(line.begin(), line.end(),
                             [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
            PrintedLine made{static_cast<int>(std::lround(line.front().yMin)),
                             static_cast<int>(std::lround(line.front().xMin)),
                             static_cast<int>(std::lround(line.back().xMax)), line.front().text};
            for (std::size_t i = 1; i < line.size(); ++i) {
                // With characters 60 units wide, a gap of 180 gives three spaces. At least one is
                // kept, so that close or overlapping words stay apart.
                const double gap = (line[i].xMin - line[i - 1].xMax) / geometry.characterWidth;
                made.text += std::string(std::max<long>(1, std::lround(gap)), ' ') + line[i].text;
            }
            printed.push_back(made);
            line.clear();
        };
        for (const Word& each : onPage) {
            // Measured from the line's topmost word, not the previous one, so small steps can't
            // add up and merge two lines. With a line height of 90, a word 30 units lower still
            // joins and one 31 lower starts a new line.
            if (!line.empty() && each.yMin - line.front().yMin > geometry.lineHeight / 3.0)
                close();
            line.push_back(each);
        }
        // No later word closes the page's last line.
        close();
        pages.push_back(printed);
    }
    return true;
}
