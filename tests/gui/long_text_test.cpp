// Texts longer than an edit box takes from a user by default (30,000
// characters): a paste keeps every byte, and a long listing can be typed into.
// Long lines, which the window puts into its boxes in pieces: every byte
// arrives, and the boxes stand as a single set of the text leaves them.
#include "../../resources/resource.h"
#include "driving.h"
#include "pointing.h"

#include <cstdio>
#include <cstring>

namespace {

using LongText = SorvaneTest;

// A form of about the given size, a field a line so that the edit control
// lays it out quickly, and the listing that its cook must give.
struct Form {
    std::string source, listing;
};
Form formOf(std::size_t size) {
    Form form;
    for (int field = 0; form.source.size() < size; ++field) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", field);
        const std::string value = "value+" + std::to_string(field) + "+of+the+form";
        form.source += std::string(name) + "=" + value + "&\r\n";
        form.listing +=
            std::string(name) + ":  value " + std::to_string(field) + " of the form\r\n";
    }
    return form;
}

// What Ctrl+V does: the clipboard's text pasted into the box.
bool pasteFromClipboard(HWND box, const std::string& text) {
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (block) {
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
    SendMessageA(box, WM_PASTE, 0, 0);
    return block != nullptr;
}

TEST_F(LongText, AClipboardPasteOfAHundredKilobytesKeepsEveryByte) {
    const Form form = formOf(100 * 1024);
    Launch launch("", folder, tmp);
    start(launch);
    ASSERT_TRUE(pasteFromClipboard(control(IDC_SOURCE), form.source));
    const std::string pasted = text(IDC_SOURCE);
    EXPECT_EQ(pasted.size(), form.source.size()) << "the paste was cut short";
    EXPECT_TRUE(pasted == form.source) << "the pasted text differs";
    ASSERT_TRUE(within([&] { return enabled(IDC_COOK); }));
    click(IDC_COOK);
    const std::string listing = text(IDC_RESULT);
    EXPECT_EQ(listing.size(), form.listing.size());
    EXPECT_TRUE(listing == form.listing) << "the listing differs";
    exitWith(launch);
}

TEST_F(LongText, ACharacterTypedIntoALongListingGoesIn) {
    const Form form = formOf(40 * 1024);
    writeFile(folder / "form.txt", form.source);
    Launch launch("form.txt", folder, tmp);
    start(launch);
    ASSERT_TRUE(within([&] { return text(IDC_RESULT).size() == form.listing.size(); }));
    ASSERT_GT(form.listing.size(), 30000u);
    HWND result = control(IDC_RESULT);
    SendMessageA(result, EM_SETSEL, 0, 0);
    PostMessageA(result, WM_CHAR, 'x', 1); // as a key pressed in the box gives it
    EXPECT_TRUE(within([&] { return text(IDC_RESULT) == "x" + form.listing; }))
        << "the typed character did not go in";
    exitWith(launch);
}

// A file loaded and cooked, and the listing that its cook must give.
struct LongLine {
    const char* what;
    std::string source, listing;
};

// A form of short fields on one line of about size bytes, a "%2B" in each.
LongLine oneLineForm(std::size_t size) {
    LongLine form{"a form on one line", "", ""};
    for (int field = 0; form.source.size() < size; ++field) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", field);
        if (field)
            form.source += '&';
        form.source += name;
        form.source += "=v%2B" + std::to_string(field);
        form.listing += std::string(name) + ":  v+" + std::to_string(field) + "\r\n";
    }
    return form;
}

// A base64 token of size bytes as a browser sends it, "+" and "/" escaped:
// a value with no space, which the listing never breaks but puts on an
// indented line of its own.
LongLine base64Value(std::size_t size) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    LongLine value{"a base64 value", "view=", "view:  \r\n    "};
    unsigned state = 7;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        const char digit = digits[(state >> 16) & 63];
        value.source += digit == '+' ? "%2B" : digit == '/' ? "%2F" : std::string(1, digit);
        value.listing += digit;
    }
    value.listing += "\r\n";
    return value;
}

// One letter, escaped, count times: no place to break in either box.
LongLine letterRun(std::size_t count) {
    LongLine run{"one letter repeated",
                 "data=", "data:  \r\n    " + std::string(count, 'A') + "\r\n"};
    for (std::size_t i = 0; i < count; ++i)
        run.source += "%41";
    return run;
}

// Waits for the cook that a load starts: Save is enabled once it is over.
bool cooked(HWND window, std::size_t listingSize) {
    return within(
        [&] {
            return IsWindowEnabled(GetDlgItem(window, IDC_SAVE)) &&
                   textOf(GetDlgItem(window, IDC_RESULT)).size() == listingSize;
        },
        60000);
}

TEST_F(LongText, ALongLineArrivesWholeInBothBoxes) {
    for (const LongLine& line :
         {oneLineForm(100 * 1024), base64Value(34 * 1024), letterRun(34000)}) {
        SCOPED_TRACE(line.what);
        writeFile(folder / "form.txt", line.source);
        Launch launch("form.txt", folder, tmp);
        start(launch);
        ASSERT_TRUE(cooked(window, line.listing.size())) << "the listing did not come";
        const std::string source = text(IDC_SOURCE);
        EXPECT_EQ(source.size(), line.source.size());
        EXPECT_TRUE(source == line.source) << "the source box differs from the file";
        EXPECT_TRUE(text(IDC_RESULT) == line.listing) << "the listing differs";
        exitWith(launch);
    }
}

// What a box's text leaves behind besides itself.
struct BoxState {
    LRESULT selection, firstLine, thumb, charZeroAt, lines, modified, canUndo;
    bool operator==(const BoxState&) const = default;
};
BoxState boxState(HWND box) {
    return {SendMessageA(box, EM_GETSEL, 0, 0),
            SendMessageA(box, EM_GETFIRSTVISIBLELINE, 0, 0),
            SendMessageA(box, EM_GETTHUMB, 0, 0),
            SendMessageA(box, EM_POSFROMCHAR, 0, 0),
            SendMessageA(box, EM_GETLINECOUNT, 0, 0) > 0,
            SendMessageA(box, EM_GETMODIFY, 0, 0),
            SendMessageA(box, EM_CANUNDO, 0, 0)};
}

struct CaretState {
    HWND box;
    RECT place;
    bool operator==(const CaretState& other) const {
        return box == other.box && EqualRect(&place, &other.place);
    }
};
CaretState caretOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return {info.hwndCaret, info.rcCaret};
}

// The state of both boxes, the caret, the focus and the buttons after a load
// and cook, then again after the test itself has set each box's text in one
// WM_SETTEXT, as the window did before: the two must agree. A text of
// 20 KB on one line with a 3,000-letter word, so that the single set stays
// quick.
TEST_F(LongText, ABoxFilledInPiecesStandsAsASingleSetLeavesIt) {
    LongLine line = oneLineForm(20 * 1024);
    line.source += "&t=" + std::string(3000, 'A');
    line.listing += "t:  \r\n    " + std::string(3000, 'A') + "\r\n";
    writeFile(folder / "form.txt", line.source);
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "handed over to a running window" : "named on the command line");
        Launch launch(handedOver ? "" : "form.txt", folder, tmp);
        start(launch);
        if (handedOver) {
            Launch second("form.txt", folder, tmp);
            EXPECT_EQ(second.exitCode(), 0);
        }
        ASSERT_TRUE(cooked(window, line.listing.size()));
        HWND source = control(IDC_SOURCE), result = control(IDC_RESULT);
        EXPECT_TRUE(text(IDC_SOURCE) == line.source);
        EXPECT_TRUE(text(IDC_RESULT) == line.listing);
        EXPECT_FALSE(enabled(IDC_COOK));
        EXPECT_TRUE(enabled(IDC_SAVE));
        EXPECT_TRUE(enabled(IDC_PRINT));
        EXPECT_TRUE(focusOn(IDC_RESULT));
        const BoxState filled[] = {boxState(source), boxState(result)};
        const CaretState caret = caretOf(window);
        EXPECT_EQ(filled[0].modified, 0);
        EXPECT_EQ(filled[1].canUndo, 0);
        SendMessageA(source, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line.source.c_str()));
        SendMessageA(result, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line.listing.c_str()));
        EXPECT_TRUE(boxState(source) == filled[0]) << "the source box differs from a single set";
        EXPECT_TRUE(boxState(result) == filled[1]) << "the result box differs from a single set";
        EXPECT_TRUE(caretOf(window) == caret) << "the caret stands elsewhere";
        EXPECT_TRUE(focusOn(IDC_RESULT));
        EXPECT_FALSE(enabled(IDC_COOK));
        EXPECT_TRUE(enabled(IDC_SAVE));
        EXPECT_TRUE(enabled(IDC_PRINT));
        exitWith(launch);
    }
}

// Word moves with Ctrl and the arrow keys, and a key typed, in a value that
// has no place to break: the caret moves each time, and the letter goes in
// where it stands, nothing else changed.
TEST_F(LongText, WordMovesAndTypingWorkInAnUnbrokenValue) {
    const LongLine line = letterRun(3000);
    writeFile(folder / "form.txt", line.source);
    Launch launch("form.txt", folder, tmp);
    start(launch);
    ASSERT_TRUE(cooked(window, line.listing.size()));
    HWND result = control(IDC_RESULT);
    ASSERT_TRUE(focusOn(IDC_RESULT));
    const auto caret = [&] { return LOWORD(SendMessageA(result, EM_GETSEL, 0, 0)); };
    // From inside a visual line: at its start, where a Ctrl+Right ends, the
    // platform's edit control takes Ctrl+Left to the end of the line before,
    // the same place.
    SendMessageA(result, EM_SETSEL, 1500, 1500);
    ASSERT_TRUE(xdotoolOn("^Sorvane$", "key ctrl+Right"));
    EXPECT_TRUE(within([&] { return caret() > 1500; })) << "Ctrl+Right did not move";
    SendMessageA(result, EM_SETSEL, 1500, 1500);
    ASSERT_TRUE(xdotoolOn("^Sorvane$", "key ctrl+Left"));
    EXPECT_TRUE(within([&] { return caret() < 1500; })) << "Ctrl+Left did not move";
    const WORD left = caret();
    ASSERT_TRUE(xdotoolOn("^Sorvane$", "key x"));
    std::string typed = line.listing;
    typed.insert(left, "x");
    EXPECT_TRUE(within([&] { return text(IDC_RESULT) == typed; }))
        << "the typed letter did not go in at the caret alone";
    exitWith(launch);
}

} // namespace
