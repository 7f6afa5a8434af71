// Print, as a user meets it: the real Print dialog answered, "Sorvane
// Printing" on the screen, and the paper of a PostScript printer that prints
// to a file read back word by word.
#include "../../resources/resource.h"
#include "driving.h"
#include "paper.h"
#include "pointing.h"

#include <dlgs.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

[[maybe_unused]] const auto* printers = ::testing::AddGlobalTestEnvironment(new TestPrinters);

// A listing of count variables, as a cook writes it, and its source.
struct Listing {
    std::string source, result;
    std::vector<std::string> lines;
};
Listing listingOf(int count) {
    Listing listing;
    for (int i = 1; i <= count; ++i) {
        char name[16], value[40];
        std::snprintf(name, sizeof name, "v%05d", i);
        std::snprintf(value, sizeof value, "value+number+%d%%3B+ok", i);
        listing.source += std::string(i > 1 ? "&" : "") + name + "=" + value;
        listing.lines.push_back(std::string(name) + ":  value number " + std::to_string(i) +
                                "; ok");
        listing.result += listing.lines.back() + "\r\n";
    }
    return listing;
}

// A line of the box as the paper shows it: its leading spaces as a place, its
// trailing ones not at all.
std::pair<int, std::string> indented(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t last = line.find_last_not_of(' ');
    return {static_cast<int>(first), line.substr(first, last + 1 - first)};
}

// UTF-8 as the UTF-16 that the wide calls take.
std::wstring wideOf(const std::string& utf8) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// The lines of a text whose every line ends in CR LF.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

class Printing : public SorvaneTest {
  protected:
    void SetUp() override {
        SorvaneTest::SetUp();
        ASSERT_TRUE(SetDefaultPrinterA(paperPrinter));
        geometry = geometryOf(paperPrinter);
        ASSERT_GT(geometry.lineHeight, 0) << "the test printer can't be measured";
        DeleteFileA(paperPath().c_str());
    }
    void TearDown() override {
        SetDefaultPrinterA(paperPrinter);
        SorvaneTest::TearDown();
    }

    // Print pressed as a click does it; the Print dialog that it opens.
    HWND pressPrint() {
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_PRINT, BN_CLICKED),
                     reinterpret_cast<LPARAM>(control(IDC_PRINT)));
        const ShownBox dialog = findBox("Print");
        EXPECT_NE(dialog.window, nullptr) << "no Print dialog";
        return dialog.window;
    }
    // OK or Cancel in the Print dialog.
    static void answer(HWND dialog, int button) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    }
    static HWND printingWindow() { return FindWindowA("#32770", "Sorvane Printing"); }
    // The print is over: the Print dialog gone, "Sorvane Printing" too, and
    // the window enabled again. Between the Print dialog and "Sorvane
    // Printing" the window thread handles no message; it does again while
    // the print runs, with "Sorvane Printing" up, or once the print is over.
    bool printEnded(int milliseconds = 60000) const {
        return within(
            [&] {
                DWORD_PTR ignored = 0;
                return !FindWindowA("#32770", "Print") &&
                       SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds,
                                           &ignored) &&
                       !printingWindow() && IsWindowEnabled(window);
            },
            milliseconds);
    }
    // Prints what the result box holds, answering OK.
    void printWithOk() {
        HWND dialog = pressPrint();
        ASSERT_NE(dialog, nullptr);
        answer(dialog, IDOK);
        ASSERT_TRUE(printEnded()) << "the print did not end";
    }
    std::vector<PrintedPage> paper() {
        std::vector<PrintedPage> pages;
        // Complete once the spooler has written its end, which the print waits for.
        EXPECT_TRUE(within([] {
            const std::string printed = readFile(paperPath());
            return printed.size() > 6 && printed.compare(printed.size() - 6, 6, "%%EOF\n") == 0;
        })) << "nothing, or not all, was printed";
        EXPECT_TRUE(readPaper(paperUnixPath(), geometry, pages)) << "no readable PostScript";
        return pages;
    }
    // The line number, from 0, at which a printed line stands on its page:
    // line n of a page is drawn at (n + 3) line heights.
    int rowOf(const PrintedLine& line) const {
        return static_cast<int>(std::lround(double(line.top) / geometry.lineHeight)) - 3;
    }
    // Where a line's first word stands when it begins with spaces spaces.
    int leftOf(int spaces) const { return (5 + spaces) * geometry.characterWidth; }

    // Every page full but the last, each line of the listing in its place.
    void expectListing(const std::vector<PrintedPage>& pages, const Listing& listing) {
        const std::size_t perPage = geometry.linesPerPage() - 6;
        ASSERT_EQ(pages.size(), (listing.lines.size() + perPage - 1) / perPage);
        std::size_t next = 0;
        for (std::size_t page = 0; page < pages.size(); ++page) {
            const bool last = page + 1 == pages.size();
            EXPECT_EQ(pages[page].size(), last ? listing.lines.size() - next : perPage)
                << "page " << page + 1;
            for (std::size_t row = 0; row < pages[page].size(); ++row, ++next) {
                const PrintedLine& line = pages[page][row];
                ASSERT_LT(next, listing.lines.size());
                const auto [spaces, content] = indented(listing.lines[next]);
                ASSERT_EQ(line.text, content) << "page " << page + 1 << ", line " << row;
                ASSERT_EQ(rowOf(line), int(row)) << "page " << page + 1 << ": " << line.text;
                ASSERT_NEAR(line.left, leftOf(spaces), geometry.characterWidth / 2) << line.text;
            }
        }
        EXPECT_EQ(next, listing.lines.size());
    }

    // A listing of so many pages in the result box, and its lines.
    Listing pagesInResultBox(int pages) {
        const Listing listing = listingOf((geometry.linesPerPage() - 6) * pages);
        replace(IDC_RESULT, listing.result);
        EXPECT_EQ(textOf(control(IDC_RESULT)).size(), listing.result.size());
        return listing;
    }

    // Presses Print, answers OK and waits for "Sorvane Printing".
    HWND startPrint() {
        HWND dialog = pressPrint();
        if (!dialog)
            return nullptr;
        answer(dialog, IDOK);
        HWND printing = nullptr;
        EXPECT_TRUE(within([&] {
            return (printing = printingWindow()) != nullptr && IsWindowVisible(printing);
        })) << "no Sorvane Printing window";
        return printing;
    }

    PrinterGeometry geometry;
};

TEST_F(Printing, ACookedListingPrintsEveryLinePageAfterPage) {
    const int perPage = geometry.linesPerPage() - 6;
    ASSERT_GT(perPage, 10) << "lines per page";
    // A form as a browser sends it, its long value wrapped by the cook onto
    // indented lines, and numbered fields after it: two full pages and part
    // of a third.
    const std::string form =
        "name=Ada+Lovelace&email=ada%40example.org&subject=Bug%3A+the+%22Send%22+button&"
        "message=Pressing+Send+on+the+contact+form+shows+a+spinner%2C+then+the+page+reloads+"
        "and+the+text+is+gone.+It+happens+in+every+browser+I+tried%2C+with+and+without+"
        "extensions.&priority=2&agree=on&";
    Launch launch("", folder, tmp);
    start(launch);
    paste(IDC_SOURCE, form);
    click(IDC_COOK);
    const int formLines = static_cast<int>(linesOf(text(IDC_RESULT)).size());
    ASSERT_GT(formLines, 6) << "the message is not wrapped";
    const Listing numbered = listingOf(perPage * 2 + 7 - formLines);
    replace(IDC_SOURCE, form + numbered.source);
    click(IDC_COOK);
    Listing listing;
    listing.lines = linesOf(text(IDC_RESULT));
    ASSERT_EQ(listing.lines.size(), std::size_t(perPage * 2 + 7));
    EXPECT_EQ(listing.lines[2], "subject:  Bug: the \"Send\" button");
    EXPECT_EQ(listing.lines[4].rfind("    ", 0), 0u) << "a continuation line: " << listing.lines[4];
    printWithOk();
    const auto pages = paper();
    ASSERT_EQ(pages.size(), 3u) << "the final line break adds no page";
    expectListing(pages, listing);
    // The first line of a page three line heights down, near enough for a
    // font's ascent to differ between the printer and the reader.
    EXPECT_NEAR(pages[1][0].top, 3 * geometry.lineHeight, geometry.lineHeight / 3);
    // The first page as a picture, for people to look at.
    const std::string picture = unixOutputFolder + "/printed-page.png";
    EXPECT_EQ(runUnix("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r100 -dFirstPage=1 "
                      "-dLastPage=1 -sOutputFile='" +
                      picture + "' '" + paperUnixPath() + "'"),
              0)
        << "no picture " << picture;
    exitWith(launch);
}

// With "Look inside values" ticked, what the values hold prints as the box
// shows it, marker, indents and all; cleared, the plain listing prints.
TEST_F(Printing, WhatTheCheckBoxShowsIsPrinted) {
    Launch launch("", folder, tmp);
    start(launch);
    paste(IDC_SOURCE, "redirect=https%3A%2F%2Fshop.example%2Fcart%3Fitem%3D42%26qty%3D2&"
                      "data=%257B%2522a%2522%253A1%257D");
    click(IDC_COOK);
    ASSERT_TRUE(xdotoolOn("^Sorvane$", "key alt+l"));
    ASSERT_TRUE(within([&] { return text(IDC_RESULT).find("| URL query") != std::string::npos; }))
        << text(IDC_RESULT);
    Listing inside;
    inside.lines = linesOf(text(IDC_RESULT));
    ASSERT_EQ(inside.lines.size(), 9u) << text(IDC_RESULT);
    EXPECT_EQ(inside.lines[2], "    |     item:  42");
    printWithOk();
    expectListing(paper(), inside);

    ASSERT_TRUE(xdotoolOn("^Sorvane$", "key alt+l"));
    ASSERT_TRUE(within([&] { return text(IDC_RESULT).find('|') == std::string::npos; }))
        << text(IDC_RESULT);
    Listing plain;
    plain.lines = linesOf(text(IDC_RESULT));
    ASSERT_EQ(plain.lines.size(), 2u);
    DeleteFileA(paperPath().c_str());
    printWithOk();
    expectListing(paper(), plain);
    exitWith(launch);
}

TEST_F(Printing, TypedTextKeepsItsLineBreaksAndLongLinesWhole) {
    const std::string hundred(100, 'h'),
        threeHundred = std::string(150, 'k') + std::string(150, 'm');
    const std::string typed = "first\r\n\r\nsecond\r\r\n\nthird\nstill third\r\n" + hundred +
                              "\r\n" + threeHundred + "\r\n    indented\r\nlast, no break";
    Launch launch("", folder, tmp);
    start(launch);
    replace(IDC_RESULT, typed);
    ASSERT_EQ(text(IDC_RESULT), typed);
    printWithOk();
    const auto pages = paper();
    ASSERT_EQ(pages.size(), 1u);
    // A line goes on at the same margin while it is wider than the page.
    const int perLine = (geometry.width - leftOf(0)) / geometry.characterWidth;
    std::vector<std::string> wanted = {"first", "", "second", "third"};
    auto pieces = [&](const std::string& line) {
        for (std::size_t at = 0; at < line.size(); at += perLine)
            wanted.push_back(line.substr(at, perLine));
    };
    pieces(hundred);
    pieces(threeHundred);
    wanted.push_back("    indented");
    wanted.push_back("last, no break");
    std::vector<std::string> rows(wanted.size());
    for (const PrintedLine& line : pages[0]) {
        const int row = rowOf(line);
        ASSERT_GE(row, 0) << line.text;
        ASSERT_LT(row, int(rows.size())) << line.text;
        const auto [spaces, content] = indented(wanted[row].empty() ? " " : wanted[row]);
        EXPECT_NEAR(line.left, leftOf(spaces), geometry.characterWidth / 2) << line.text;
        EXPECT_LE(line.right, geometry.width) << "beyond the right edge: " << line.text;
        rows[row] = std::string(spaces, ' ') + line.text;
    }
    // The lone LF is a character of its line, not a break: both words on one line.
    EXPECT_EQ(rows[3].rfind("third", 0), 0u) << rows[3];
    EXPECT_NE(rows[3].find("still third"), std::string::npos) << rows[3];
    rows[3] = "third";
    EXPECT_EQ(rows, wanted);
    exitWith(launch);
}

// Letters outside the code page print as the box shows them: a box's text
// put in as UTF-16, as a paste of Cyrillic or Greek puts it, and the paper
// read back. A line wider than the page is continued by its measured width,
// and its margin is five average widths of its characters.
TEST_F(Printing, LettersOutsideTheCodePagePrintAsTheBoxShowsThem) {
    const int perLine = (geometry.width - leftOf(0)) / geometry.characterWidth;
    std::string longLine;
    for (int i = 0; i < perLine + 7; ++i)
        longLine += "ж";
    const std::vector<std::string> lines = {
        "greeting:  Привет, мир",
        "Съешь же ещё этих мягких французских булок",
        "Ελληνικά:  Καλημέρα κόσμε",
        "city:  Łódź, Kraków, Köln, Café",
        longLine,
    };
    std::string typed;
    for (const std::string& line : lines)
        typed += line + "\r\n";
    Launch launch("", folder, tmp);
    start(launch);
    const std::wstring wide = wideOf(typed);
    SendMessageW(control(IDC_RESULT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    printWithOk();
    const auto pages = paper();
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> wanted(lines.begin(), lines.end() - 1);
    const std::size_t split = 2 * static_cast<std::size_t>(perLine); // ж is two bytes of UTF-8
    wanted.push_back(longLine.substr(0, split));
    wanted.push_back(longLine.substr(split));
    ASSERT_EQ(pages[0].size(), wanted.size());
    for (std::size_t row = 0; row < wanted.size(); ++row) {
        const PrintedLine& line = pages[0][row];
        EXPECT_EQ(line.text, wanted[row]) << "line " << row;
        EXPECT_EQ(rowOf(line), int(row)) << line.text;
        EXPECT_NEAR(line.left, leftOf(0), geometry.characterWidth / 2) << line.text;
        EXPECT_LE(line.right, geometry.width) << "beyond the right edge: " << line.text;
    }
    exitWith(launch);
}

// What ends a printed line: a run of CRs followed by a run of LFs, so also a
// lone CR; a lone LF is one of the line's characters (a gap on the paper).
// The result box, a multi-line edit control, may show these otherwise; the
// listing of a value that holds a CR or an LF is printed the same way.
TEST_F(Printing, ARunOfCrsThenLfsEndsAPrintedLine) {
    struct Case {
        const char* what;
        std::string form; // cooked into the box, when not empty
        std::string box;  // otherwise the box's text
        std::vector<std::string> paper;
    };
    const Case cases[] = {
        {"lone LFs", "", "lf1\nlf2\nlf3\r\n", {"lf1 lf2 lf3"}},
        {"lone CRs", "", "cr1\rcr2\rcr3\r\n", {"cr1", "cr2", "cr3"}},
        {"CRs then LFs, and LF CR", "", "a\r\r\r\n\nb\n\rc", {"a", "b", "c"}},
        {"a cooked CR and LF",
         "v=first%0Dsecond&w=one%0Atwo",
         "",
         {"v:  first", "second", "w:  one", "two"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        DeleteFileA(paperPath().c_str());
        Launch launch("", folder, tmp);
        start(launch);
        if (!each.form.empty()) {
            paste(IDC_SOURCE, each.form);
            click(IDC_COOK);
        } else {
            replace(IDC_RESULT, each.box);
        }
        printWithOk();
        const auto pages = paper();
        ASSERT_EQ(pages.size(), 1u);
        std::vector<std::string> printed;
        for (const PrintedLine& line : pages[0]) {
            EXPECT_EQ(rowOf(line), int(printed.size())) << line.text;
            printed.push_back(line.text);
        }
        EXPECT_EQ(printed, each.paper);
        exitWith(launch);
    }
}

TEST_F(Printing, SorvanePrintingStandsWhileAPrintRuns) {
    Launch launch("", folder, tmp);
    start(launch);
    const Listing listing = pagesInResultBox(40);
    HWND printing = startPrint();
    ASSERT_NE(printing, nullptr);
    // Disabled right after the window is made: a moment later, at most.
    EXPECT_TRUE(within([&] { return !IsWindowEnabled(window); }, 1000))
        << "the main window is enabled during the print";
    EXPECT_NE(printingWindow(), nullptr) << "the print is over already";
    EXPECT_EQ(GetWindow(printing, GW_OWNER), window);
    // The platform adds DS_3DLOOK and WS_CLIPSIBLINGS to the template's style.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(printing, GWL_STYLE)) &
                  ~(DS_3DLOOK | WS_CLIPSIBLINGS),
              0x90C00040u);
    EXPECT_EQ(textOf(GetDlgItem(printing, IDC_PRINTING_TEXT)), "Now printing the results....");
    HWND cancel = GetDlgItem(printing, IDC_PRINTING_CANCEL);
    EXPECT_EQ(textOf(cancel), "Cancel");
    EXPECT_TRUE(IsWindowEnabled(cancel));
    ASSERT_TRUE(printEnded());
    EXPECT_FALSE(IsWindow(printing));
    expectListing(paper(), listing);
    exitWith(launch);
}

TEST_F(Printing, CancelInThePrintDialogPrintsNothingAndSaysNothing) {
    Launch launch("", folder, tmp);
    start(launch);
    replace(IDC_RESULT, "not to be printed\r\n");
    HWND dialog = pressPrint();
    ASSERT_NE(dialog, nullptr);
    answer(dialog, IDCANCEL);
    ASSERT_TRUE(within([&] { return !IsWindow(dialog); }));
    // Where a Cancel used to lead: the printing window and a message after it.
    EXPECT_FALSE(within(
        [&] { return printingWindow() || FindWindowA("#32770", "Sorvane: StartDoc"); }, 2000));
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_FALSE(fs::exists(paperPath()));
    exitWith(launch);
}

TEST_F(Printing, CancelInSorvanePrintingStopsThePrint) {
    Launch launch("", folder, tmp);
    start(launch);
    const int pages = 300;
    pagesInResultBox(pages);
    HWND printing = startPrint();
    ASSERT_NE(printing, nullptr);
    // A click on Cancel as the user gives it, through the X server.
    RECT button;
    GetWindowRect(GetDlgItem(printing, IDC_PRINTING_CANCEL), &button);
    ASSERT_EQ(runUnix("xdotool mousemove " + std::to_string((button.left + button.right) / 2) +
                      " " + std::to_string((button.top + button.bottom) / 2) + " click 1"),
              0);
    const ShownBox box = findBox("Sorvane: EndPage", 60000);
    ASSERT_NE(box.window, nullptr) << "no message after the Cancel";
    EXPECT_EQ(box.text, "An error has occured durning printing.");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_NE(box.icon, nullptr);
    EXPECT_TRUE(IsWindow(printing)) << "Sorvane Printing stays until the message is dismissed";
    dismissBox("Sorvane: EndPage");
    ASSERT_TRUE(printEnded());
    if (fs::exists(paperPath())) {
        std::vector<PrintedPage> printed;
        ASSERT_TRUE(readPaper(paperUnixPath(), geometry, printed));
        EXPECT_LT(printed.size(), std::size_t(pages));
    }
    exitWith(launch);
}

TEST_F(Printing, AFileHandedOverDuringAPrintIsCookedAndNotPrinted) {
    writeFile(folder / "form.txt", "q=x%26y");
    Launch launch("", folder, tmp);
    start(launch);
    const Listing listing = pagesInResultBox(40);
    ASSERT_NE(startPrint(), nullptr);
    Launch second("form.txt", folder, tmp);
    EXPECT_EQ(second.exitCode(60000), 0);
    EXPECT_EQ(text(IDC_RESULT), "q:  x&y\r\n");
    ASSERT_TRUE(printEnded());
    expectListing(paper(), listing);
    exitWith(launch);
}

// The Copies and Collate boxes of the Print dialog: the text printed that
// many times in the one document, collated (the whole text, then again from a
// new page) while Collate stands ticked, as it starts, and each page that
// many times before the next once it is unticked. The printer itself is not
// asked for copies as well, or it would print them over again.
TEST_F(Printing, CopiesPrintCollatedOrPageByPage) {
    struct Case {
        const char* what;
        bool untickCollate;
        std::vector<int> pageOrder; // of the listing's pages, as the paper has them
    };
    const Case cases[] = {
        {"Collate as it starts, ticked", false, {0, 1, 0, 1, 0, 1}},
        {"Collate unticked", true, {0, 0, 0, 1, 1, 1}},
    };
    // One page and part of another, so that a copy is seen to start a page,
    // with a line wider than the page that goes on from the first page's
    // last printed line onto the second page, where each of its copies
    // starts again in the middle of that line.
    const std::size_t perPage = geometry.linesPerPage() - 6;
    const std::size_t perLine = (geometry.width - leftOf(0)) / geometry.characterWidth;
    Listing listing = listingOf(static_cast<int>(perPage) + 4);
    const std::string wide = std::string(perLine, 'k') + std::string(perLine, 'm') + "tail";
    listing.result.clear();
    for (std::size_t line = 0; line < listing.lines.size(); ++line)
        listing.result += (line == perPage - 1 ? wide : listing.lines[line]) + "\r\n";
    listing.lines.insert(listing.lines.begin() + perPage - 1,
                         {wide.substr(0, perLine), wide.substr(perLine, perLine)});
    listing.lines[perPage + 1] = "tail";
    const Listing listingPages[] = {
        {{}, {}, {listing.lines.begin(), listing.lines.begin() + perPage}},
        {{}, {}, {listing.lines.begin() + perPage, listing.lines.end()}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        DeleteFileA(paperPath().c_str());
        Launch launch("", folder, tmp);
        start(launch);
        replace(IDC_RESULT, listing.result);
        HWND dialog = pressPrint();
        ASSERT_NE(dialog, nullptr);
        HWND copies = GetDlgItem(dialog, edt3);
        ASSERT_NE(copies, nullptr) << "no Copies box";
        ASSERT_TRUE(within([&] { return IsWindowEnabled(copies) != FALSE; }))
            << "Copies is disabled";
        SendMessageA(copies, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("3"));
        HWND collate = GetDlgItem(dialog, chx2);
        ASSERT_NE(collate, nullptr) << "no Collate box";
        // Wine enables Collate once Copies is more than 1.
        ASSERT_TRUE(within([&] { return IsWindowEnabled(collate) != FALSE; }))
            << "Collate is disabled";
        EXPECT_EQ(SendMessageA(collate, BM_GETCHECK, 0, 0), BST_CHECKED)
            << "Collate does not start ticked";
        if (each.untickCollate) {
            SendMessageA(collate, BM_CLICK, 0, 0);
            ASSERT_EQ(SendMessageA(collate, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        }
        answer(dialog, IDOK);
        ASSERT_TRUE(printEnded()) << "the print did not end";
        const auto pages = paper();
        ASSERT_EQ(pages.size(), each.pageOrder.size()) << "not three copies of two pages";
        for (std::size_t page = 0; page < pages.size(); ++page) {
            SCOPED_TRACE("printed page " + std::to_string(page + 1));
            expectListing({pages[page]}, listingPages[each.pageOrder[page]]);
        }
        const std::string postScript = readFile(paperPath());
        EXPECT_EQ(postScript.find("NumCopies 3"), std::string::npos) << "the printer copies too";
        EXPECT_EQ(postScript.find("#copies 3"), std::string::npos) << "the printer copies too";
        exitWith(launch);
    }
}

// A TAB prints as the result box shows it: a gap to the next tab stop, the
// stops every eight average character widths from the margin, also on the
// printed lines that continue a line wider than the page.
TEST_F(Printing, TabsPrintAsGapsToTheNextTabStop) {
    const int perLine = (geometry.width - leftOf(0)) / geometry.characterWidth;
    ASSERT_GT(perLine, 40);
    const std::vector<std::string> lines = {
        "name:\tvalue",
        "a\tb\tc",
        "\tfirst\t\tthird",
        "seven77\teight888\tnine",
        std::string(perLine - 10, 'w') + "\tx\ty" + "\tz" + std::string(12, 'k') + "\tend",
        // The first TAB's stop lies past the right edge: the second TAB starts
        // from the margin of the next printed line.
        std::string(perLine - 1, 'v') + "\t\tz",
    };
    ASSERT_GT(((perLine - 1) / 8 + 1) * 8, perLine) << "the first TAB's stop fits on the line";
    // The printed lines: TABs out to the next stop; a TAB whose stop lies
    // beyond the right edge breaks the line there, a character that does not
    // fit goes on the next printed line at the margin, where the stops are
    // the same.
    std::vector<std::string> wanted;
    for (const std::string& line : lines) {
        std::string row;
        for (char c : line) {
            const int column = static_cast<int>(row.size());
            if (c == '\t') {
                const int stop = (column / 8 + 1) * 8;
                if (stop > perLine) {
                    wanted.push_back(row);
                    row.clear();
                } else {
                    row.resize(stop, ' ');
                }
                continue;
            }
            if (column >= perLine) {
                wanted.push_back(row);
                row.clear();
            }
            row += c;
        }
        wanted.push_back(row);
    }
    std::string typed;
    for (const std::string& line : lines)
        typed += line + "\r\n";
    Launch launch("", folder, tmp);
    start(launch);
    replace(IDC_RESULT, typed);
    printWithOk();
    const auto pages = paper();
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), wanted.size());
    for (std::size_t row = 0; row < wanted.size(); ++row) {
        const PrintedLine& line = pages[0][row];
        EXPECT_EQ(rowOf(line), int(row)) << line.text;
        const auto [spaces, content] = indented(wanted[row]);
        EXPECT_EQ(line.text, content) << "line " << row;
        EXPECT_NEAR(line.left, leftOf(spaces), geometry.characterWidth / 2) << line.text;
        EXPECT_LE(line.right, geometry.width) << "beyond the right edge: " << line.text;
    }
    exitWith(launch);
}

// The message of a hand-over whose file can't be opened, during a print:
// once it is dismissed the window stays disabled until the print is over, so
// that a click on Print starts no second print inside the first, and no
// "Sorvane Printing" stays behind.
TEST_F(Printing, AHandOversMessageDuringAPrintLeavesTheWindowDisabled) {
    Launch launch("", folder, tmp);
    start(launch);
    const Listing listing = pagesInResultBox(60);
    HWND printing = startPrint();
    ASSERT_NE(printing, nullptr);
    Launch second("missing.txt", folder, tmp);
    const ShownBox told = findBox("Failed to open the file", 60000);
    ASSERT_NE(told.window, nullptr) << "no message for the missing file";
    EXPECT_NE(told.owner, window) << "the message gives the window back its input";
    SendMessageA(told.window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(second.exitCode(), 0);
    // The print goes on after the message, and the window stays disabled.
    ASSERT_TRUE(IsWindow(printing)) << "the print is over too soon for this test";
    EXPECT_FALSE(IsWindowEnabled(window)) << "the window takes input during the print";
    ASSERT_EQ(runUnix("xdotool " + clickAt(centreOf(control(IDC_PRINT)))), 0);
    const ShownBox nested = findBox("Print", 3000);
    if (nested.window) {
        ADD_FAILURE() << "a second Print inside the first";
        answer(nested.window, IDCANCEL);
    }
    ASSERT_TRUE(printEnded());
    EXPECT_EQ(printingWindow(), nullptr) << "a Sorvane Printing stayed";
    expectListing(paper(), listing);
    exitWith(launch);
}

// A close that comes while the Print dialog or the print is up ends the
// program once the print is over, which it is not cut short by.
TEST_F(Printing, ACloseDuringPrintingEndsTheProgramAfterwards) {
    struct Case {
        const char* what;
        bool inDialog;
        int answer;
    };
    const Case cases[] = {
        {"closed during the Print dialog, then OK", true, IDOK},
        {"closed during the Print dialog, then Cancel", true, IDCANCEL},
        {"closed during the print", false, IDOK},
    };
    for (const Case& closed : cases) {
        DeleteFileA(paperPath().c_str());
        Launch launch("", folder, tmp);
        start(launch);
        const Listing listing = pagesInResultBox(20);
        HWND dialog = pressPrint();
        ASSERT_NE(dialog, nullptr) << closed.what;
        if (closed.inDialog)
            PostMessageA(window, WM_CLOSE, 0, 0);
        answer(dialog, closed.answer);
        if (!closed.inDialog) {
            ASSERT_TRUE(within([&] { return printingWindow() != nullptr; })) << closed.what;
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(launch.exitCode(60000), 1) << closed.what;
        if (closed.answer == IDOK)
            expectListing(paper(), listing);
        else
            EXPECT_FALSE(fs::exists(paperPath())) << closed.what;
        EXPECT_TRUE(fs::is_empty(tmp)) << closed.what << ": the scratch file is left";
    }
}

// A printer whose name the code page can't hold: the Print dialog shows its
// name, and OK prints on it.
TEST_F(Printing, APrinterNamedOutsideTheCodePagePrints) {
    ASSERT_TRUE(SetDefaultPrinterW(paperPrinterNamedInCyrillic));
    Launch launch("", folder, tmp);
    start(launch);
    replace(IDC_RESULT, "to the Cyrillic printer\r\n");
    HWND dialog = pressPrint();
    ASSERT_NE(dialog, nullptr);
    wchar_t shown[64] = L"";
    SendMessageW(GetDlgItem(dialog, cmb4), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(shown));
    EXPECT_EQ(std::wstring(shown), paperPrinterNamedInCyrillic) << "the printer's name";
    answer(dialog, IDOK);
    ASSERT_TRUE(printEnded()) << "the print did not end";
    const auto pages = paper();
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(pages[0][0].text, "to the Cyrillic printer");
    exitWith(launch);
}

// A port that can't be written: Wine's spooler finds out when the document is
// ended. One message without owner, with the error icon, and "Sorvane
// Printing" gone after it.
TEST_F(Printing, APortThatCannotBeWrittenIsTold) {
    ASSERT_TRUE(SetDefaultPrinterA(nowherePrinter));
    Launch launch("", folder, tmp);
    start(launch);
    replace(IDC_RESULT, "to nowhere\r\n");
    HWND dialog = pressPrint();
    ASSERT_NE(dialog, nullptr);
    answer(dialog, IDOK);
    const ShownBox box = findBox("Sorvane: EndDoc", 20000);
    ASSERT_NE(box.window, nullptr) << "no message";
    EXPECT_EQ(box.text, "An error has occured durning printing.");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_NE(box.icon, nullptr);
    EXPECT_NE(printingWindow(), nullptr) << "Sorvane Printing stays until the message is dismissed";
    dismissBox("Sorvane: EndDoc");
    EXPECT_TRUE(printEnded());
    exitWith(launch);
}

} // namespace
