// Text in the window's two boxes as users meet it: forms of every encoding
// loaded and shown as their letters, files that say their encoding, letters
// pasted and typed, and Save writing the bytes the listing came as.
#include "../../resources/resource.h"
#include "driving.h"
#include "pointing.h"

#include <string>
#include <vector>

namespace {

using TextInTheBoxes = SorvaneTest;

// Waits for the cook that a load starts: Save is enabled once it is over.
bool cookedAfterLoad(HWND window) {
    return within([&] { return IsWindowEnabled(GetDlgItem(window, IDC_SAVE)) != FALSE; }, 60000);
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string shown;
    for (const unsigned char byte : bytes) {
        shown += digits[byte >> 4];
        shown += digits[byte & 15];
        shown += ' ';
    }
    return shown;
}

enum class Shown { utf8, codePage };

struct FormCase {
    const char* what;
    std::string file;
    Shown shown;              // how the listing is shown
    std::wstring listing;     // the result box's letters, where spelled out here
    std::wstring source = {}; // the source box's letters, where not the file's ASCII
};

// Every byte of 128 and above once, escaped: no UTF-8 at all.
std::string everyHighByte() {
    static const char digits[] = "0123456789ABCDEF";
    std::string form = "all=";
    for (int byte = 128; byte < 256; ++byte)
        form += std::string("%") + digits[byte >> 4] + digits[byte & 15];
    return form;
}

const std::vector<FormCase> forms = {
    {"two bytes", "name=J%C3%BCrgen+M%C3%BCller", Shown::utf8,
     L"name:  J\u00FCrgen M\u00FCller\r\n"},
    {"two and three bytes", "greeting=%E4%BD%A0%E5%A5%BD+%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82",
     Shown::utf8, L"greeting:  \u4F60\u597D \u041F\u0440\u0438\u0432\u0435\u0442\r\n"},
    {"four bytes, an emoji", "smile=%F0%9F%98%80", Shown::utf8, L"smile:  \U0001F600\r\n"},
    {"Greek", "word=%CE%BA%CF%8C%CF%83%CE%BC%CE%B5", Shown::utf8,
     L"word:  \u03BA\u03CC\u03C3\u03BC\u03B5\r\n"},
    {"Windows-1252", "latin1=Caf%E9", Shown::codePage, L"latin1:  Caf\u00E9\r\n"},
    {"every high byte, none of it UTF-8", everyHighByte(), Shown::codePage, L""},
    {"a lone continuation byte", "v=a%80z", Shown::codePage, L"v:  a\u20ACz\r\n"},
    {"an overlong form of two bytes", "v=%C0%AF", Shown::codePage, L""},
    {"an overlong form of three bytes", "v=%E0%80%AF", Shown::codePage, L""},
    {"an encoded surrogate", "v=%ED%A0%80", Shown::codePage, L""},
    {"above U+10FFFF", "v=%F4%90%80%80", Shown::codePage, L""},
    {"a sequence cut short at the end", "v=ab%C3", Shown::codePage, L"v:  ab\u00C3\r\n"},
    {"a sequence cut short by a letter", "v=%E4%BDa", Shown::codePage, L""},
    {"one invalid byte among UTF-8", "a=J%C3%BCrgen&b=%FC", Shown::codePage,
     L"a:  J\u00C3\u00BCrgen\r\nb:  \u00FC\r\n"},
    {"UTF-8 letters in the file itself", "city=K\xC3\xB6ln", Shown::utf8, L"city:  K\u00F6ln\r\n",
     L"city=K\u00F6ln"},
    {"a code-page letter in the file itself", "city=K\xF6ln", Shown::codePage,
     L"city:  K\u00F6ln\r\n", L"city=K\u00F6ln"},
};

// Each form loaded from the command line: both boxes show its letters, and an
// unedited listing saves as the bytes that sorvane-cook prints, with each of
// the three types that write the result box.
TEST_F(TextInTheBoxes, AFormIsShownAsItsLettersAndSavesAsTheToolPrintsIt) {
    for (const FormCase& form : forms) {
        SCOPED_TRACE(form.what);
        writeFile(folder / "form.txt", form.file);
        const std::string listing = cookedByTool(folder / "form.txt");
        ASSERT_FALSE(listing.empty());
        Launch launch("form.txt", folder, tmp);
        start(launch);
        ASSERT_TRUE(cookedAfterLoad(window));
        EXPECT_TRUE(lettersOf(control(IDC_SOURCE)) ==
                    (form.source.empty() ? utf8Letters(form.file) : form.source))
            << "the source box";
        const std::wstring shown =
            form.shown == Shown::utf8 ? utf8Letters(listing) : codePageLetters(listing);
        EXPECT_TRUE(lettersOf(control(IDC_RESULT)) == shown) << "the result box";
        if (!form.listing.empty()) {
            EXPECT_TRUE(shown == form.listing) << "the letters of " << hex(listing);
        }
        const fs::path saved = folder / "saved.txt";
        EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
        EXPECT_EQ(hex(readFile(saved)), hex(listing)) << "Text Files";
        if (&form == &forms.front() || &form == &forms[4]) {
            EXPECT_EQ(saveResultsAs(window, 2, saved.string()).window, nullptr);
            EXPECT_EQ(hex(readFile(saved)), hex(listing + listing)) << "Text Files (append)";
            const fs::path all = folder / "all.txt";
            EXPECT_EQ(saveResultsAs(window, 5, all.string()).window, nullptr);
            EXPECT_EQ(hex(readFile(all)), hex(listing)) << "All Files";
        }
        exitWith(launch);
    }
}

// A file that starts with a byte-order mark is read as the letters it says,
// the mark no part of them, and cooked as UTF-8: the listing is that of the
// same letters in UTF-8 without a mark.
TEST_F(TextInTheBoxes, AFileWithAByteOrderMarkIsReadAsItsLetters) {
    const std::wstring letters = L"city=\u0141\u00F3d\u017A&greeting=\u4F60\u597D+%F0%9F%98%80";
    writeFile(folder / "plain.txt", utf8Of(letters));
    const std::string listing = cookedByTool(folder / "plain.txt");
    std::string littleEndian = "\xFF\xFE", bigEndian = "\xFE\xFF";
    for (const wchar_t unit : letters) {
        littleEndian += static_cast<char>(unit & 0xFF);
        littleEndian += static_cast<char>(unit >> 8);
        bigEndian += static_cast<char>(unit >> 8);
        bigEndian += static_cast<char>(unit & 0xFF);
    }
    struct Marked {
        const char* what;
        std::string file;
    };
    for (const Marked& marked :
         {Marked{"UTF-8", "\xEF\xBB\xBF" + utf8Of(letters)},
          Marked{"UTF-16, little-endian", littleEndian}, Marked{"UTF-16, big-endian", bigEndian}}) {
        SCOPED_TRACE(marked.what);
        writeFile(folder / "marked.txt", marked.file);
        Launch launch("marked.txt", folder, tmp);
        start(launch);
        ASSERT_TRUE(cookedAfterLoad(window));
        EXPECT_TRUE(lettersOf(control(IDC_SOURCE)) == letters) << "the source box";
        EXPECT_TRUE(lettersOf(control(IDC_RESULT)) == utf8Letters(listing)) << "the result box";
        const fs::path saved = folder / "saved.txt";
        EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
        EXPECT_EQ(hex(readFile(saved)), hex(listing));
        exitWith(launch);
    }
    // A mark alone is an empty text; one followed by what is not UTF-8 keeps
    // those bytes, shown in the code page.
    writeFile(folder / "marked.txt", "\xEF\xBB\xBF"
                                     "a=Caf\xE9");
    Launch launch("marked.txt", folder, tmp);
    start(launch);
    ASSERT_TRUE(cookedAfterLoad(window));
    EXPECT_TRUE(lettersOf(control(IDC_SOURCE)) == L"a=Caf\u00E9");
    EXPECT_TRUE(lettersOf(control(IDC_RESULT)) == L"a:  Caf\u00E9\r\n");
    exitWith(launch);
}

// Letters pasted from the clipboard go in as they are. Those the code page
// holds cook with its bytes, as before; one it lacks, also one that best fit
// would turn into a look-alike, makes the whole box cook as UTF-8.
TEST_F(TextInTheBoxes, PastedLettersAreKeptAndCookAsTheirEncodingHoldsThem) {
    struct Pasted {
        const char* what;
        std::wstring letters;
        bool utf8;
    };
    const Pasted pastes[] = {
        {"letters of the code page", L"name=J\u00FCrgen", false},
        {"a letter best fit would make a look-alike", L"city=\u0141\u00F3d\u017A", true},
        {"Cyrillic and CJK", L"name=\u0414\u043C\u0438\u0442\u0440\u0438\u0439&at=\u6771\u4EAC",
         true},
        {"an emoji", L"smile=\U0001F600", true},
    };
    Launch launch("", folder, tmp);
    start(launch);
    for (const Pasted& pasted : pastes) {
        SCOPED_TRACE(pasted.what);
        setLetters(control(IDC_SOURCE), L"");
        ASSERT_TRUE(pasteLetters(control(IDC_SOURCE), pasted.letters));
        EXPECT_TRUE(lettersOf(control(IDC_SOURCE)) == pasted.letters) << "the source box";
        ASSERT_TRUE(within([&] { return enabled(IDC_COOK); }));
        click(IDC_COOK);
        // The listing of the same form as a file of those bytes.
        std::string bytes = utf8Of(pasted.letters);
        if (!pasted.utf8) {
            bytes.clear();
            for (const wchar_t letter : pasted.letters)
                bytes += static_cast<char>(letter); // Latin-1 letters, as 1252 has them
        }
        writeFile(folder / "form.txt", bytes);
        const std::string listing = cookedByTool(folder / "form.txt");
        EXPECT_TRUE(lettersOf(control(IDC_RESULT)) ==
                    (pasted.utf8 ? utf8Letters(listing) : codePageLetters(listing)))
            << "the result box";
        const fs::path saved = folder / "saved.txt";
        EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
        EXPECT_EQ(hex(readFile(saved)), hex(listing));
        // And a paste into the listing itself, saved as it shows.
        SendMessageW(control(IDC_RESULT), EM_SETSEL, 0, -1);
        ASSERT_TRUE(pasteLetters(control(IDC_RESULT), pasted.letters));
        EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
        EXPECT_EQ(hex(readFile(saved)), hex(bytes)) << "a paste over the listing";
    }
    exitWith(launch);
}

// A box is read back in the encoding it was filled with until an edit empties
// it; from then on it counts as typed, the code page's.
TEST_F(TextInTheBoxes, ABoxKeepsItsEncodingUntilEmptied) {
    writeFile(folder / "form.txt", "a=%C3%B6");
    Launch launch("form.txt", folder, tmp);
    start(launch);
    ASSERT_TRUE(cookedAfterLoad(window));
    HWND result = control(IDC_RESULT);
    ASSERT_TRUE(lettersOf(result) == L"a:  \u00F6\r\n");
    const fs::path saved = folder / "saved.txt";
    // A letter typed at the start of a UTF-8 listing is saved in UTF-8.
    SendMessageW(result, EM_SETSEL, 0, 0);
    PostMessageW(result, WM_CHAR, 0xE9, 1);
    ASSERT_TRUE(within([&] { return lettersOf(result) == L"\u00E9a:  \u00F6\r\n"; }));
    EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
    EXPECT_EQ(hex(readFile(saved)), hex("\xC3\xA9"
                                        "a:  \xC3\xB6\r\n"))
        << "an edited listing";
    // Emptied, then the same letters typed: the code page's bytes.
    SendMessageW(result, EM_SETSEL, 0, -1);
    SendMessageW(result, WM_CLEAR, 0, 0);
    ASSERT_TRUE(within([&] { return lettersOf(result).empty(); }));
    ASSERT_TRUE(pasteLetters(result, L"\u00E9a:  \u00F6\r\n"));
    EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
    EXPECT_EQ(hex(readFile(saved)), hex("\xE9"
                                        "a:  \xF6\r\n"))
        << "after it was emptied";
    // The source box of a UTF-8 file: a letter typed into it cooks in UTF-8.
    writeFile(folder / "letters.txt", "a=\xC3\xB6");
    exitWith(launch);
    Launch again("letters.txt", folder, tmp);
    start(again);
    ASSERT_TRUE(cookedAfterLoad(window));
    HWND source = control(IDC_SOURCE);
    SendMessageW(source, EM_SETSEL, 3, 3);
    PostMessageW(source, WM_CHAR, 0xFC, 1);
    ASSERT_TRUE(within([&] { return lettersOf(source) == L"a=\u00F6\u00FC"; }));
    click(IDC_COOK);
    EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
    EXPECT_EQ(hex(readFile(saved)), hex("a:  \xC3\xB6\xC3\xBC\r\n")) << "an edited source";
    SendMessageW(source, EM_SETSEL, 0, -1);
    SendMessageW(source, WM_CLEAR, 0, 0);
    ASSERT_TRUE(within([&] { return lettersOf(source).empty(); }));
    ASSERT_TRUE(pasteLetters(source, L"a=\u00F6\u00FC"));
    click(IDC_COOK);
    EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
    EXPECT_EQ(hex(readFile(saved)), hex("a:  \xF6\xFC\r\n")) << "an emptied source";
    exitWith(again);
}

// Long lines of letters, which go into the boxes in pieces: a surrogate pair
// across every possible piece end, a CR LF across the first one, and a form
// whose listing is all two- and three-byte letters. Every letter arrives.
TEST_F(TextInTheBoxes, LongLinesOfLettersArriveWhole) {
    std::string pairs = "v=x";
    for (int i = 0; i < 1100; ++i)
        pairs += "\xF0\x9F\x98\x80";
    std::string lineEnd(2047, 'a');
    lineEnd += "\r\n" + std::string(3000, 'b') + "=\xC3\xA9";
    std::string escaped = "w=";
    for (int i = 0; i < 2000; ++i)
        escaped += i % 2 ? "%C3%A9" : "%E4%BD%A0";
    for (const std::string& file : {pairs, lineEnd, escaped}) {
        writeFile(folder / "form.txt", file);
        const std::string listing = cookedByTool(folder / "form.txt");
        Launch launch("form.txt", folder, tmp);
        start(launch);
        ASSERT_TRUE(cookedAfterLoad(window));
        EXPECT_TRUE(lettersOf(control(IDC_SOURCE)) == utf8Letters(file)) << "the source box";
        EXPECT_TRUE(lettersOf(control(IDC_RESULT)) == utf8Letters(listing)) << "the result box";
        const fs::path saved = folder / "saved.txt";
        EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
        EXPECT_TRUE(readFile(saved) == listing) << "the saved listing";
        exitWith(launch);
    }
}

} // namespace

namespace {

// Word moves and a double click in a line of words longer than a box line, as
// the box asks its word-break procedure for them: the caret goes to the start
// of a word, and a double click selects the word it hits, on every visual line.
TEST_F(TextInTheBoxes, WordMovesAndDoubleClicksStopAtWordsInALongLine) {
    std::wstring line;
    std::vector<std::size_t> starts;
    for (int word = 0; word < 60; ++word) {
        if (word)
            line += L' ';
        starts.push_back(line.size());
        line += word % 3 ? L"w\u00F6rd" : L"\u0434\u043B\u0438\u043D\u043D\u043E\u0435";
    }
    writeFile(folder / "words.txt", utf8Of(line));
    Launch launch("words.txt", folder, tmp);
    start(launch);
    HWND source = control(IDC_SOURCE);
    ASSERT_TRUE(within([&] { return lettersOf(source) == line; }));
    ASSERT_GT(SendMessageW(source, EM_GETLINECOUNT, 0, 0), 2) << "the line does not wrap";
    const auto caret = [&] {
        return static_cast<std::size_t>(LOWORD(SendMessageW(source, EM_GETSEL, 0, 0)));
    };
    // From inside a word far into the text, on its third visual line or later.
    const std::size_t word = 45, inside = starts[word] + 2;
    ASSERT_GE(SendMessageW(source, EM_LINEFROMCHAR, inside, 0), 2);
    // A click into the box gives it the keyboard.
    ASSERT_TRUE(xdotoolOn("^Sorvane$", clickAt(centreOf(source))));
    ASSERT_TRUE(within([&] { return focusIn(window) == source; }, 3000));
    SendMessageW(source, EM_SETSEL, inside, inside);
    ASSERT_TRUE(xdotoolOn("^Sorvane$", "key ctrl+Left"));
    EXPECT_TRUE(within([&] { return caret() == starts[word]; }, 3000))
        << "Ctrl+Left stopped at " << caret() << ", not at " << starts[word];
    SendMessageW(source, EM_SETSEL, inside, inside);
    ASSERT_TRUE(xdotoolOn("^Sorvane$", "key ctrl+Right"));
    EXPECT_TRUE(within([&] { return caret() == starts[word + 1]; }, 3000))
        << "Ctrl+Right stopped at " << caret() << ", not at " << starts[word + 1];
    // A double click on the middle of the word.
    const LRESULT place = SendMessageW(source, EM_POSFROMCHAR, inside, 0);
    POINT at{static_cast<short>(LOWORD(place)) + 2, static_cast<short>(HIWORD(place)) + 4};
    ClientToScreen(source, &at);
    SendMessageW(source, EM_SETSEL, 0, 0);
    ASSERT_TRUE(xdotoolOn("^Sorvane$", clickAt(at, "click --repeat 2 --delay 80 1")));
    DWORD from = 0, to = 0;
    EXPECT_TRUE(within(
        [&] {
            SendMessageW(source, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                         reinterpret_cast<LPARAM>(&to));
            return from != to;
        },
        3000));
    EXPECT_EQ(from, starts[word]) << "the selection's start";
    EXPECT_GE(to, starts[word + 1] - 1) << "the selection's end";
    EXPECT_LE(to, starts[word + 1]) << "the selection's end";
    exitWith(launch);
}

} // namespace

namespace {

// Where each visual line of a box begins.
std::vector<std::size_t> visualLineStarts(HWND box) {
    std::vector<std::size_t> starts;
    const LRESULT lines = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
    for (LRESULT line = 0; line < lines; ++line)
        starts.push_back(static_cast<std::size_t>(
            SendMessageW(box, EM_LINEINDEX, static_cast<WPARAM>(line), 0)));
    return starts;
}

// A form text has no blank to break at. Its lines end after the last field
// that fits, else after the last "+", and only else at the box's edge; and
// never between the halves of a character pair or before a combining accent.
TEST_F(TextInTheBoxes, ALongFormBreaksAfterItsFieldsAndNeverInsideACharacter) {
    std::string fields;
    for (int field = 0; field < 40; ++field) {
        fields += 'f';
        fields += std::to_string(field);
        fields += "=the+quick+brown+fox%2C+";
        fields.append(static_cast<std::size_t>(field % 9), 'x');
        fields += '&';
    }
    std::string words = "w=";
    for (int word = 0; word < 60; ++word)
        words += std::string(static_cast<std::size_t>(3 + word % 11), 'y') + "+";
    std::string pair = "v=" + std::string(53, 'a') + "\xF0\x9F\x98\x80" + std::string(200, 'a');
    std::string accents = "v=x";
    for (int letter = 0; letter < 300; ++letter)
        accents += "e\xCC\x81";
    for (const std::string& file : {fields, words, pair, accents}) {
        writeFile(folder / "form.txt", file);
        Launch launch("form.txt", folder, tmp);
        start(launch);
        ASSERT_TRUE(cookedAfterLoad(window));
        HWND source = control(IDC_SOURCE);
        const std::wstring letters = lettersOf(source);
        ASSERT_TRUE(letters == utf8Letters(file));
        const std::vector<std::size_t> starts = visualLineStarts(source);
        ASSERT_GT(starts.size(), 2u) << file.substr(0, 20) << ": the line does not wrap";
        for (std::size_t line = 1; line < starts.size(); ++line) {
            const std::size_t from = starts[line - 1], to = starts[line];
            ASSERT_LT(from, to);
            const std::wstring shown = letters.substr(from, to - from);
            EXPECT_FALSE(letters[to] >= 0xDC00 && letters[to] <= 0xDFFF)
                << "line " << line << " starts with the low half of a pair";
            EXPECT_NE(letters[to], L'\u0301') << "line " << line << " starts with an accent";
            if (shown.find(L'&') != std::wstring::npos) {
                EXPECT_EQ(shown.back(), L'&') << "line " << line << " of the fields";
            } else if (shown.find(L'+') != std::wstring::npos) {
                EXPECT_EQ(shown.back(), L'+') << "line " << line << " of the words";
            }
        }
        exitWith(launch);
    }
}

} // namespace

namespace {

// Bytes that the code page cannot read as letters and write back as the same
// bytes, as a lone byte that leads a pair of a double-byte code page, are
// shown one letter a byte: an unedited listing still saves byte for byte, and
// the source box cooks as the bytes it was loaded from. Run in Windows-1252,
// and by a test of its own in code page 932 (Japanese).
TEST_F(TextInTheBoxes, InEveryCodePageAListingSavesAsTheToolPrintsIt) {
    const bool japanese = GetACP() == 932;
    struct Case {
        const char* what;
        std::string file;
        bool byteLetters; // shown one letter a byte in 932
    };
    const Case cases[] = {
        {"an escaped lead byte before one that cannot follow it", "a=%82%21", true},
        {"an escaped lead byte before the line's end", "a=x%82", true},
        {"such bytes in the file itself", "raw=\x82\x21&end=x\x82", true},
        {"a whole pair of 932", "a=%83%40", false},
        {"neither UTF-8 nor 932", "a=%82%21&b=%E3%81%82", true},
    };
    for (const Case& c : cases) {
        writeFile(folder / "form.txt", c.file);
        const std::string listing = cookedByTool(folder / "form.txt");
        Launch launch("form.txt", folder, tmp);
        start(launch);
        ASSERT_TRUE(cookedAfterLoad(window)) << c.what;
        if (japanese && c.byteLetters) {
            std::wstring byteLetters;
            for (const unsigned char byte : listing)
                byteLetters += static_cast<wchar_t>(byte);
            EXPECT_TRUE(lettersOf(control(IDC_RESULT)) == byteLetters)
                << c.what << ": not shown one letter a byte";
        }
        const fs::path saved = folder / "saved.txt";
        EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr) << c.what;
        EXPECT_EQ(hex(readFile(saved)), hex(listing)) << c.what << " in code page " << GetACP();
        exitWith(launch);
    }
}

} // namespace
