// Pastes that make a line very long, which the window puts into its boxes in
// pieces, and their undo and redo: each leaves the box exactly as the
// control's own paste and undo of the same text leave it, typed with real
// keys, and the text cooks and saves as the same bytes in a file would.
#include "../../resources/resource.h"
#include "driving.h"
#include "pointing.h"

#include <string>
#include <vector>

namespace {

using Pasting = SorvaneTest;

// A form of about size units on one line, as a browser's request view shows
// it: no space, so the box breaks its line only where it runs out of room.
std::wstring oneLineForm(std::size_t size, const std::wstring& value = L"the+quick+brown+fox%2C") {
    std::wstring text;
    for (int field = 0; text.size() < size; ++field)
        text += (field ? L"&f" : L"f") + std::to_wstring(field) + L"=" + value;
    return text;
}

// count short lines, each a field.
std::wstring shortLines(int count, const std::wstring& name) {
    std::wstring text;
    for (int line = 0; line < count; ++line)
        text += name + std::to_wstring(line) + L"=value+" + std::to_wstring(line) + L"&\r\n";
    return text;
}

// Everything a paste or an undo leaves in a box, the caret's place included.
struct BoxView {
    std::wstring text;
    LRESULT selection, firstLine, lines, modified, canUndo;
    HWND caretBox;
    RECT caret;
    bool operator==(const BoxView& other) const {
        return text == other.text && selection == other.selection && firstLine == other.firstLine &&
               lines == other.lines && modified == other.modified && canUndo == other.canUndo &&
               caretBox == other.caretBox && EqualRect(&caret, &other.caret);
    }
};

BoxView viewOf(HWND window, HWND box) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return {lettersOf(box),
            SendMessageW(box, EM_GETSEL, 0, 0),
            SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0),
            SendMessageW(box, EM_GETLINECOUNT, 0, 0),
            SendMessageW(box, EM_GETMODIFY, 0, 0),
            SendMessageW(box, EM_CANUNDO, 0, 0),
            info.hwndCaret,
            info.rcCaret};
}

// Where two views differ, for the failure message.
std::string differences(const BoxView& got, const BoxView& wanted) {
    std::string told;
    const auto tell = [&](const char* what, LRESULT a, LRESULT b) {
        if (a != b)
            told += std::string(what) + " " + std::to_string(a) + " (wanted " + std::to_string(b) +
                    "); ";
    };
    if (got.text != wanted.text)
        told += "the text (" + std::to_string(got.text.size()) + " units, wanted " +
                std::to_string(wanted.text.size()) + "); ";
    tell("selection from", LOWORD(got.selection), LOWORD(wanted.selection));
    tell("selection to", HIWORD(got.selection), HIWORD(wanted.selection));
    tell("first line shown", got.firstLine, wanted.firstLine);
    tell("lines", got.lines, wanted.lines);
    tell("modified", got.modified, wanted.modified);
    tell("can undo", got.canUndo, wanted.canUndo);
    tell("caret in the box", got.caretBox == wanted.caretBox, 1);
    tell("caret left", got.caret.left, wanted.caret.left);
    tell("caret top", got.caret.top, wanted.caret.top);
    return told;
}

// A box as a paste finds it, and what is pasted.
struct PasteCase {
    const char* what;
    int box;
    std::wstring text;
    DWORD start, end;   // the selection
    LRESULT scrolledTo; // the first line shown
    std::wstring pasted;
    // Wine breaks a word of wide letters that has no place to break where its
    // first guess of the width lands, and guesses from the rest of the
    // paragraph: in pieces, the word's visual lines end elsewhere than after
    // a single insert, as after a load (the text and the caret do not).
    bool sameLines = true;
};

// The view less its visual lines: where they end, and so which is shown first.
BoxView withoutLines(BoxView view) {
    view.firstLine = view.lines = 0;
    return view;
}

// The text with the selection replaced by the paste.
std::wstring pastedInto(const PasteCase& paste) {
    std::wstring text = paste.text;
    text.replace(paste.start, paste.end - paste.start, paste.pasted);
    return text;
}

const std::wstring longLine = oneLineForm(6000);

// A surrogate pair across every place where a piece can end: one unit before
// pairs only; and a CR LF across the first end, which a piece of 2,048 has,
// then CR LF after CR LF.
std::wstring pairsOnALine() {
    std::wstring text = L"v=x";
    for (int i = 0; i < 2000; ++i)
        text += L"\U0001F600";
    return text;
}
std::wstring lineEndsAcrossPieces() {
    std::wstring text(2047, L'a');
    for (int i = 0; i < 1500; ++i)
        text += L"\r\n";
    return text + std::wstring(1500, L'b');
}

const std::vector<PasteCase> pasteCases = {
    {"at the caret in the middle of a line of a text", IDC_SOURCE, shortLines(40, L"s"), 303, 303,
     4, longLine},
    {"over a selection across lines", IDC_SOURCE, shortLines(40, L"s"), 130, 577, 2, longLine},
    {"into an empty box", IDC_SOURCE, L"", 0, 0, 0, longLine},
    {"into the result box", IDC_RESULT, shortLines(30, L"r"), 200, 200, 3, longLine},
    {"a short text into a long line", IDC_SOURCE,
     shortLines(5, L"s") + oneLineForm(3000) + L"\r\n" + shortLines(5, L"t"), 1700, 1700, 0,
     L"&inserted=1"},
    {"surrogate pairs across every piece end", IDC_SOURCE, shortLines(10, L"s"), 120, 120, 0,
     pairsOnALine(), false},
    {"a CR LF across a piece end", IDC_SOURCE, shortLines(10, L"s"), 120, 120, 0,
     lineEndsAcrossPieces()},
    {"short lines, which the control pastes itself", IDC_SOURCE, shortLines(40, L"s"), 303, 303, 4,
     shortLines(200, L"p")},
};

class PasteInTheWindow : public SorvaneTest {
  protected:
    HWND box = nullptr;

    // The box as the case has it before the paste, with the keyboard.
    void prepare(const PasteCase& paste) {
        box = control(paste.box);
        setLetters(box, paste.text);
        ASSERT_TRUE(giveKeyboard(window, box));
        SendMessageW(box, EM_SETSEL, paste.start, paste.end);
        SendMessageW(box, EM_LINESCROLL, 0, paste.scrolledTo);
    }

    // The control's own paste of the same text, for comparison: the same
    // single replace that can be undone that a paste is.
    BoxView pastedByTheControl(const PasteCase& paste) {
        prepare(paste);
        SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(paste.pasted.c_str()));
        return viewOf(window, box);
    }

    // Waits until the box holds so many units and answers again.
    bool holds(std::size_t units, int milliseconds = 60000) const {
        return within(
            [&] {
                return static_cast<std::size_t>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0)) == units;
            },
            milliseconds);
    }

    // Opens the box's context menu with a right click and picks an item by
    // its mnemonic.
    ::testing::AssertionResult pickFromMenu(WORD mnemonic) {
        rightClickAt(centreOf(box));
        if (!within([&] { return shownMenuOf(window) != nullptr; }, 5000))
            return ::testing::AssertionFailure() << "no context menu came";
        sendKeys({mnemonic});
        if (!within([&] { return shownMenuOf(window) == nullptr; }, 5000))
            return ::testing::AssertionFailure() << "the context menu stays";
        return ::testing::AssertionSuccess();
    }
};

// Each paste, typed as Ctrl+V, against the control's own paste of the text.
TEST_F(PasteInTheWindow, ALongPasteLeavesTheBoxAsTheControlsOwnPaste) {
    Launch launch("", folder, tmp);
    start(launch);
    for (const PasteCase& paste : pasteCases) {
        SCOPED_TRACE(paste.what);
        const BoxView wanted = pastedByTheControl(paste);
        ASSERT_TRUE(wanted.text == pastedInto(paste));
        prepare(paste);
        ASSERT_TRUE(putOnClipboard(paste.pasted));
        ASSERT_TRUE(pressKeys(window, box, {VK_CONTROL, 'V'}));
        ASSERT_TRUE(holds(wanted.text.size())) << "the paste did not go in";
        const BoxView got = viewOf(window, box);
        if (paste.sameLines)
            EXPECT_TRUE(got == wanted) << differences(got, wanted);
        else
            EXPECT_TRUE(withoutLines(got) == withoutLines(wanted)) << differences(got, wanted);
        // The edit is told: the first paste into each box enables its buttons.
        EXPECT_TRUE(enabled(paste.box == IDC_SOURCE ? IDC_COOK : IDC_SAVE));
    }
    EXPECT_TRUE(enabled(IDC_PRINT));
    exitWith(launch);
}

// Every way of pasting goes the same way: Shift+Insert, the context menu's
// Paste and a WM_PASTE of another program's.
TEST_F(PasteInTheWindow, EveryWayOfPastingGoesInAsCtrlV) {
    Launch launch("", folder, tmp);
    start(launch);
    const PasteCase& paste = pasteCases[1];
    const BoxView wanted = pastedByTheControl(paste);
    ASSERT_TRUE(putOnClipboard(paste.pasted));
    for (const char* way : {"Shift+Insert", "the context menu", "WM_PASTE"}) {
        SCOPED_TRACE(way);
        prepare(paste);
        const std::string chosen = way;
        if (chosen == "Shift+Insert")
            ASSERT_TRUE(pressKeys(window, box, {VK_SHIFT, VK_INSERT}));
        else if (chosen == "the context menu")
            ASSERT_TRUE(pickFromMenu('P'));
        else
            PostMessageW(box, WM_PASTE, 0, 0);
        ASSERT_TRUE(holds(wanted.text.size())) << "the paste did not go in";
        const BoxView got = viewOf(window, box);
        EXPECT_TRUE(got == wanted) << differences(got, wanted);
    }
    exitWith(launch);
}

// Undo and the redo after it, every way, against the control's own undo of
// its own paste: the text, the selection and the view as they were, then the
// paste back, the pasted text selected.
TEST_F(PasteInTheWindow, UndoGivesTheBoxBackAndUndoAgainThePaste) {
    Launch launch("", folder, tmp);
    start(launch);
    const PasteCase& paste = pasteCases[1];
    pastedByTheControl(paste);
    SendMessageW(box, EM_UNDO, 0, 0);
    const BoxView undone = viewOf(window, box);
    SendMessageW(box, EM_UNDO, 0, 0);
    const BoxView redone = viewOf(window, box);
    ASSERT_TRUE(undone.text == paste.text);
    ASSERT_EQ(undone.selection, static_cast<LRESULT>(MAKELONG(paste.start, paste.end)));
    ASSERT_TRUE(redone.text == pastedInto(paste));
    ASSERT_TRUE(putOnClipboard(paste.pasted));
    for (const char* way : {"Ctrl+Z", "Alt+Backspace", "the context menu", "EM_UNDO", "WM_UNDO"}) {
        SCOPED_TRACE(way);
        const std::string chosen = way;
        const auto undo = [&] {
            if (chosen == "Ctrl+Z")
                return pressKeys(window, box, {VK_CONTROL, 'Z'});
            if (chosen == "Alt+Backspace")
                return pressKeys(window, box, {VK_MENU, VK_BACK});
            if (chosen == "the context menu")
                return static_cast<bool>(pickFromMenu('U'));
            PostMessageW(box, chosen == "EM_UNDO" ? EM_UNDO : WM_UNDO, 0, 0);
            return true;
        };
        prepare(paste);
        ASSERT_TRUE(pressKeys(window, box, {VK_CONTROL, 'V'}));
        ASSERT_TRUE(holds(redone.text.size()));
        ASSERT_TRUE(undo());
        ASSERT_TRUE(holds(undone.text.size())) << "the undo did not come";
        BoxView got = viewOf(window, box);
        EXPECT_TRUE(got == undone) << "undone: " << differences(got, undone);
        ASSERT_TRUE(undo());
        ASSERT_TRUE(holds(redone.text.size())) << "the redo did not come";
        got = viewOf(window, box);
        EXPECT_TRUE(got == redone) << "redone: " << differences(got, redone);
    }
    exitWith(launch);
}

// Alt+Backspace undoes any edit, a typed letter and a short paste, and a
// second one redoes it, in both boxes, as Ctrl+Z does.
TEST_F(PasteInTheWindow, AltBackspaceUndoesEveryEditAsCtrlZDoes) {
    Launch launch("", folder, tmp);
    start(launch);
    const std::wstring before = L"a=1&b=2";
    ASSERT_TRUE(putOnClipboard(L"&c=3"));
    for (const int id : {IDC_SOURCE, IDC_RESULT}) {
        box = control(id);
        for (const bool typed : {true, false}) {
            SCOPED_TRACE(std::string(id == IDC_SOURCE ? "the source box, " : "the result box, ") +
                         (typed ? "a typed letter" : "a short paste"));
            const std::wstring after = before + (typed ? L"x" : L"&c=3");
            setLetters(box, before);
            ASSERT_TRUE(giveKeyboard(window, box));
            SendMessageW(box, EM_SETSEL, before.size(), before.size());
            if (typed)
                ASSERT_TRUE(pressKeys(window, box, {'X'}));
            else
                ASSERT_TRUE(pressKeys(window, box, {VK_CONTROL, 'V'}));
            ASSERT_TRUE(holds(after.size(), 5000) && lettersOf(box) == after);
            ASSERT_TRUE(pressKeys(window, box, {VK_MENU, VK_BACK}));
            EXPECT_TRUE(holds(before.size(), 5000) && lettersOf(box) == before)
                << "Alt+Backspace did not undo";
            ASSERT_TRUE(pressKeys(window, box, {VK_MENU, VK_BACK}));
            EXPECT_TRUE(holds(after.size(), 5000) && lettersOf(box) == after)
                << "a second Alt+Backspace did not redo";
        }
    }
    exitWith(launch);
}

// After an edit that follows a long paste, Ctrl+Z undoes that edit, as the
// control does; after a load or a cook, which fill the boxes, it does nothing.
TEST_F(PasteInTheWindow, CtrlZAfterAnotherEditIsTheControlsOwn) {
    const std::wstring form = oneLineForm(4000);
    writeFile(folder / "form.txt", utf8Of(form));
    Launch launch("", folder, tmp);
    start(launch);
    box = control(IDC_SOURCE);
    ASSERT_TRUE(putOnClipboard(form));
    ASSERT_TRUE(pressKeys(window, box, {VK_CONTROL, 'V'}));
    ASSERT_TRUE(holds(form.size()));
    ASSERT_TRUE(pressKeys(window, box, {'X'}));
    ASSERT_TRUE(holds(form.size() + 1));
    ASSERT_TRUE(lettersOf(box) == form + L"x");
    ASSERT_TRUE(pressKeys(window, box, {VK_CONTROL, 'Z'}));
    EXPECT_TRUE(holds(form.size(), 5000) && lettersOf(box) == form)
        << "Ctrl+Z did not take back the typed letter alone";

    // A second launch's file, loaded and cooked, after another long paste.
    setLetters(box, L"");
    ASSERT_TRUE(pressKeys(window, box, {VK_CONTROL, 'V'}));
    ASSERT_TRUE(holds(form.size()));
    Launch second("form.txt", folder, tmp);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(within([&] { return enabled(IDC_SAVE); }, 60000));
    const std::wstring listing = lettersOf(control(IDC_RESULT));
    for (const int id : {IDC_SOURCE, IDC_RESULT}) {
        SCOPED_TRACE(id == IDC_SOURCE ? "the source box" : "the result box");
        box = control(id);
        const BoxView filled = viewOf(window, box);
        ASSERT_TRUE(pressKeys(window, box, {VK_CONTROL, 'Z'}));
        ASSERT_TRUE(pressKeys(window, box, {VK_SHIFT, VK_RIGHT})); // a key after it: it is done
        EXPECT_TRUE(
            within([&] { return SendMessageW(box, EM_GETSEL, 0, 0) != filled.selection; }, 5000));
        EXPECT_TRUE(lettersOf(box) == filled.text) << "Ctrl+Z changed the filled box";
    }
    EXPECT_TRUE(lettersOf(control(IDC_SOURCE)) == form);
    EXPECT_TRUE(lettersOf(control(IDC_RESULT)) == listing);
    exitWith(launch);
}

// Cook after a long paste: the listing that sorvane-cook --crlf prints for
// the same bytes, shown and saved; letters outside the code page keep every
// letter, and the box is read as UTF-8.
TEST_F(Pasting, ALongPasteCooksAsTheSameBytesInAFile) {
    struct Pasted {
        const char* what;
        std::wstring form;
    };
    const Pasted pastes[] = {
        {"ASCII, 30 KB on one line", oneLineForm(30 * 1024)},
        {"letters outside the code page",
         oneLineForm(6000, L"\u0414\u043C\u0438\u0442\u0440\u0438\u0439+\u6771\u4EAC+"
                           L"\u0141\u00F3d\u017A+\U0001F600")},
    };
    for (const Pasted& pasted : pastes) {
        SCOPED_TRACE(pasted.what);
        writeFile(folder / "form.txt", utf8Of(pasted.form));
        const std::string listing = cookedByTool(folder / "form.txt");
        ASSERT_FALSE(listing.empty());
        Launch launch("", folder, tmp);
        start(launch);
        HWND source = control(IDC_SOURCE);
        ASSERT_TRUE(putOnClipboard(pasted.form));
        ASSERT_TRUE(pressKeys(window, source, {VK_CONTROL, 'V'}));
        ASSERT_TRUE(within([&] { return lettersOf(source).size() == pasted.form.size(); }, 60000));
        EXPECT_TRUE(lettersOf(source) == pasted.form) << "a letter was lost";
        ASSERT_TRUE(within([&] { return enabled(IDC_COOK); }));
        ASSERT_TRUE(pressKeys(window, source, {VK_MENU, 'C'})); // Alt+C: "&Cook it!"
        ASSERT_TRUE(within([&] { return !enabled(IDC_COOK); }, 60000)) << "Alt+C did not cook";
        EXPECT_TRUE(lettersOf(control(IDC_RESULT)) == utf8Letters(listing)) << "the result box";
        const fs::path saved = folder / "saved.txt";
        EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
        EXPECT_TRUE(readFile(saved) == listing) << "the saved listing";
        exitWith(launch);
    }
}

// A box keeps the encoding it was filled with through a long paste over part
// of its text and the paste's undo: the form of a UTF-8 file cooks as UTF-8.
TEST_F(Pasting, UndoOfALongPasteKeepsTheBoxsEncoding) {
    const std::string file = "name=J\xC3\xBCrgen&city=K\xC3\xB6ln";
    writeFile(folder / "form.txt", file);
    const std::string listing = cookedByTool(folder / "form.txt");
    Launch launch("form.txt", folder, tmp);
    start(launch);
    ASSERT_TRUE(within([&] { return enabled(IDC_SAVE); }, 60000));
    HWND source = control(IDC_SOURCE);
    const std::wstring letters = utf8Letters(file);
    ASSERT_TRUE(lettersOf(source) == letters);
    const std::wstring form = oneLineForm(3000);
    ASSERT_TRUE(putOnClipboard(form));
    ASSERT_TRUE(giveKeyboard(window, source));
    SendMessageW(source, EM_SETSEL, 5, 11); // "Jürgen"
    ASSERT_TRUE(pressKeys(window, source, {VK_CONTROL, 'V'}));
    ASSERT_TRUE(within([&] { return lettersOf(source).size() == letters.size() - 6 + form.size(); },
                       30000));
    ASSERT_TRUE(pressKeys(window, source, {VK_CONTROL, 'Z'}));
    ASSERT_TRUE(within([&] { return lettersOf(source) == letters; }, 30000));
    EXPECT_EQ(SendMessageW(source, EM_GETSEL, 0, 0), MAKELONG(5, 11));
    ASSERT_TRUE(pressKeys(window, source, {VK_MENU, 'C'}));
    ASSERT_TRUE(within([&] { return !enabled(IDC_COOK); }, 30000));
    const fs::path saved = folder / "saved.txt";
    EXPECT_EQ(saveResultsAs(window, 1, saved.string()).window, nullptr);
    EXPECT_TRUE(readFile(saved) == listing) << "the listing was not cooked from UTF-8";
    exitWith(launch);
}

} // namespace
