// Find, with the keys a user presses: Ctrl+F in a box opens the system's Find
// dialog for it, Enter finds the next match, Escape closes it, F3 finds again
// in the box, and past the last match a message says so. The window goes on
// working while the dialog stands.
#include "../../resources/resource.h"
#include "driving.h"

#include <dlgs.h>

#include <cwctype>

namespace {

class Find : public SorvaneTest {
  protected:
    // The Find dialog over the window, once it stands.
    HWND findDialog() const {
        HWND dialog = nullptr;
        within([&] {
            dialog = FindWindowA("#32770", "Find");
            return dialog && IsWindowVisible(dialog);
        });
        return dialog;
    }

    // Ctrl+F in box, and the dialog it opens with the keyboard focus in its
    // text field.
    HWND openFind(int box) {
        EXPECT_TRUE(focusControl(window, control(box)));
        EXPECT_TRUE(pressKeys({VK_CONTROL, 'F'}));
        HWND dialog = findDialog();
        EXPECT_NE(dialog, nullptr) << "Ctrl+F opened no Find dialog";
        if (!dialog)
            return nullptr;
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), window) << "the dialog is not the window's";
        EXPECT_TRUE(within([&] { return focusIn(window) == GetDlgItem(dialog, edt1); }))
            << "the dialog's text field has no focus";
        return dialog;
    }

    // Types letters into the dialog's text field, which holds them then.
    static void typeSearch(HWND dialog, const std::wstring& letters) {
        EXPECT_TRUE(typeLetters(letters));
        EXPECT_TRUE(within([&] { return lettersOf(GetDlgItem(dialog, edt1)) == letters; }))
            << utf8Of(letters) << " did not reach the dialog";
    }

    // A key pressed, and the selection of box once it has become selected.
    ::testing::AssertionResult selects(std::initializer_list<WORD> keys, int box,
                                       Selection selected) const {
        if (!pressKeys(keys))
            return ::testing::AssertionFailure() << "the keys were not sent";
        if (within([&] { return selectionOf(control(box)) == selected; }, 5000))
            return ::testing::AssertionSuccess();
        const Selection got = selectionOf(control(box));
        return ::testing::AssertionFailure() << "selected " << got.start << "-" << got.end
                                             << ", not " << selected.start << "-" << selected.end;
    }

    // A message box "Sorvane" of the program's, once it stands: its caption
    // is the main window's.
    ShownBox shownMessage() const { return boxOverWindow(window, "Sorvane", 5000); }

    // The message that the search found nothing, read and answered with Enter.
    void expectNotFound(const std::string& searched) {
        const ShownBox box = shownMessage();
        ASSERT_NE(box.window, nullptr) << "no message came";
        EXPECT_EQ(box.text, "Cannot find \"" + searched + "\"");
        EXPECT_EQ(box.owner, window);
        EXPECT_NE(box.icon, nullptr) << "no icon";
        SetForegroundWindow(box.window);
        EXPECT_TRUE(within([&] { return activeIn(window) == box.window; }));
        EXPECT_TRUE(pressKeys({VK_RETURN}));
        EXPECT_TRUE(within([&] { return !IsWindow(box.window); })) << "Enter left the message";
    }

    // The letter that Alt takes for a control: the one after its "&".
    static WORD mnemonicOf(HWND control) {
        const std::string label = textOf(control);
        const std::size_t at = label.find('&');
        return at + 1 < label.size() ? static_cast<WORD>(std::toupper(label[at + 1])) : 0;
    }
};

TEST_F(Find, CtrlFEnterEscapeAndF3FindInTheBoxTheyArePressedIn) {
    Launch launch("", folder, tmp);
    start(launch);
    const std::wstring text = L"one two\r\nOne three one\r\nfour\r\n";
    // The matches of "one", case ignored.
    const Selection matches[] = {{0, 3}, {9, 12}, {19, 22}};
    for (int box : {IDC_SOURCE, IDC_RESULT})
        setLetters(control(box), text);
    for (int box : {IDC_SOURCE, IDC_RESULT}) {
        SCOPED_TRACE(box == IDC_SOURCE ? "the source box" : "the result box");
        const int other = box == IDC_SOURCE ? IDC_RESULT : IDC_SOURCE;
        SendMessageW(control(box), EM_SETSEL, 0, 0);
        const Selection elsewhere = selectionOf(control(other));
        HWND dialog = openFind(box);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, chx1)) &&
                     IsWindowEnabled(GetDlgItem(dialog, chx1)))
            << "Match whole word is offered";
        if (box == IDC_SOURCE)
            typeSearch(dialog, L"one");
        else // the text of the search before, there already
            EXPECT_TRUE(lettersOf(GetDlgItem(dialog, edt1)) == L"one");
        EXPECT_TRUE(selects({VK_RETURN}, box, matches[0])) << "Enter";
        EXPECT_TRUE(selects({VK_RETURN}, box, matches[1])) << "Enter again";
        EXPECT_TRUE(pressKeys({VK_ESCAPE}));
        EXPECT_TRUE(within([&] { return !IsWindow(dialog); })) << "Escape left the dialog";
        EXPECT_EQ(launch.exitCode(0), -1) << "Escape in the dialog ended the program";
        ASSERT_TRUE(focusControl(window, control(box)));
        EXPECT_TRUE(selects({VK_F3}, box, matches[2])) << "F3";
        ASSERT_TRUE(pressKeys({VK_F3}));
        expectNotFound("one");
        EXPECT_TRUE(selectionOf(control(box)) == matches[2]) << "the selection moved";
        EXPECT_TRUE(selectionOf(control(other)) == elsewhere) << "the other box changed";
        EXPECT_TRUE(lettersOf(control(box)) == text);
    }
    exitWith(launch);
}

// Match case and Up, set with Alt and their letters, Tab between the
// dialog's controls, and a search past the first match going up.
TEST_F(Find, MatchCaseAndUpWorkAsTheDialogOffersThem) {
    Launch launch("", folder, tmp);
    start(launch);
    const std::wstring text = L"Alpha alpha ALPHA alpha";
    setLetters(control(IDC_RESULT), text);
    SendMessageW(control(IDC_RESULT), EM_SETSEL, text.size(), text.size());
    HWND dialog = openFind(IDC_RESULT);
    ASSERT_NE(dialog, nullptr);
    typeSearch(dialog, L"alpha");
    HWND matchCase = GetDlgItem(dialog, chx2), up = GetDlgItem(dialog, rad1),
         down = GetDlgItem(dialog, rad2);
    ASSERT_NE(mnemonicOf(matchCase), 0);
    ASSERT_TRUE(pressKeys({VK_MENU, mnemonicOf(matchCase)}));
    EXPECT_TRUE(within([&] { return SendMessageA(matchCase, BM_GETCHECK, 0, 0) == BST_CHECKED; }))
        << "Alt+" << char(mnemonicOf(matchCase)) << " did not tick Match case";
    ASSERT_TRUE(pressKeys({VK_MENU, mnemonicOf(up)}));
    EXPECT_TRUE(within([&] { return SendMessageA(up, BM_GETCHECK, 0, 0) == BST_CHECKED; }))
        << "Alt+" << char(mnemonicOf(up)) << " did not choose Up";
    EXPECT_TRUE(selects({VK_RETURN}, IDC_RESULT, {18, 23})) << "the last one, going up";
    EXPECT_TRUE(selects({VK_RETURN}, IDC_RESULT, {6, 11})) << "then the one before";
    ASSERT_TRUE(pressKeys({VK_RETURN}));
    expectNotFound("alpha");
    EXPECT_TRUE(selectionOf(control(IDC_RESULT)) == Selection({6, 11})) << "the selection moved";
    // The dialog has the keys again: Tab moves on from a control, and Match
    // case off and Down find the next one in any case.
    EXPECT_TRUE(within([&] { return activeIn(window) == dialog; })) << "the dialog is not active";
    HWND before = focusIn(window);
    ASSERT_TRUE(pressKeys({VK_TAB}));
    EXPECT_TRUE(within([&] {
        return focusIn(window) != before && IsChild(dialog, focusIn(window));
    })) << "Tab did not move the focus in the dialog";
    EXPECT_TRUE(lettersOf(GetDlgItem(dialog, edt1)) == L"alpha");
    ASSERT_TRUE(pressKeys({VK_MENU, mnemonicOf(matchCase)}));
    ASSERT_TRUE(pressKeys({VK_MENU, mnemonicOf(down)}));
    EXPECT_TRUE(within([&] {
        return SendMessageA(matchCase, BM_GETCHECK, 0, 0) == BST_UNCHECKED &&
               SendMessageA(down, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }));
    EXPECT_TRUE(selects({VK_RETURN}, IDC_RESULT, {12, 17})) << "down, case ignored";
    exitWith(launch);
}

TEST_F(Find, CyrillicLettersAreFoundInAUtf8Listing) {
    // "name=Привет мир", escaped as a browser sends it.
    writeFile(folder / "form.txt", "name=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82+%D0%BC%D0%B8%D1%80");
    Launch launch("form.txt", folder, tmp);
    start(launch);
    ASSERT_TRUE(within([&] {
        return lettersOf(control(IDC_RESULT)) ==
               L"name:  \u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440\r\n";
    })) << "no listing";
    SendMessageW(control(IDC_RESULT), EM_SETSEL, 0, 0);
    HWND dialog = openFind(IDC_RESULT);
    ASSERT_NE(dialog, nullptr);
    typeSearch(dialog, L"\u043f\u0440\u0438\u0432\u0435\u0442"); // привет
    EXPECT_TRUE(selects({VK_RETURN}, IDC_RESULT, {7, 13})) << "case ignored";
    ASSERT_TRUE(pressKeys({VK_ESCAPE}));
    ASSERT_TRUE(within([&] { return !IsWindow(dialog); }));
    // Open again: the text before stands selected, and what is typed replaces it.
    dialog = openFind(IDC_RESULT);
    ASSERT_NE(dialog, nullptr);
    typeSearch(dialog, L"\u041c\u0418\u0420"); // МИР
    EXPECT_TRUE(selects({VK_RETURN}, IDC_RESULT, {14, 17}));
    // Kept whole for F3 and for the dialog's next opening.
    ASSERT_TRUE(pressKeys({VK_ESCAPE}));
    ASSERT_TRUE(within([&] { return !IsWindow(dialog); }));
    ASSERT_TRUE(focusControl(window, control(IDC_RESULT)));
    SendMessageW(control(IDC_RESULT), EM_SETSEL, 0, 0);
    EXPECT_TRUE(selects({VK_F3}, IDC_RESULT, {14, 17})) << "F3";
    dialog = openFind(IDC_RESULT);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(lettersOf(GetDlgItem(dialog, edt1)) == L"\u041c\u0418\u0420");
    // Cancel, clicked, closes it as Escape does.
    PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(within([&] { return !IsWindow(dialog); })) << "Cancel left the dialog";
    exitWith(launch);
}

// With the dialog open, a second launch hands over a file that is loaded and
// cooked, the window's commands and keys work, and a close of the window
// closes the dialog at once, before the box that stands over it is answered.
TEST_F(Find, TheWindowWorksOnWhileTheDialogStands) {
    writeFile(folder / "form.txt", "b=2&bb=3");
    Launch launch("", folder, tmp);
    start(launch);
    HWND dialog = openFind(IDC_RESULT);
    ASSERT_NE(dialog, nullptr);
    typeSearch(dialog, L"b");
    {
        Launch second("form.txt", folder, tmp);
        EXPECT_EQ(second.exitCode(), 0);
    }
    EXPECT_TRUE(within([&] { return text(IDC_RESULT) == "b:  2\r\nbb:  3\r\n"; }))
        << "the handed-over file was not cooked: " << text(IDC_RESULT);
    ASSERT_TRUE(IsWindow(dialog));
    SetForegroundWindow(dialog);
    ASSERT_TRUE(focusControl(dialog, GetDlgItem(dialog, edt1)));
    SendMessageW(control(IDC_RESULT), EM_SETSEL, 0, 0);
    EXPECT_TRUE(selects({VK_RETURN}, IDC_RESULT, {0, 1})) << "Find in the new listing";

    // A command of the window: the About box, and Escape closes only it.
    ASSERT_TRUE(focusControl(window, control(IDC_SOURCE)));
    ASSERT_TRUE(pressKeys({VK_MENU, 'A'}));
    const ShownBox about = findBox("About Sorvane...");
    ASSERT_NE(about.window, nullptr) << "Alt+A opened no About box";
    ASSERT_TRUE(within([&] { return activeIn(window) == about.window; }));
    ASSERT_TRUE(pressKeys({VK_ESCAPE}));
    EXPECT_TRUE(within([&] { return !IsWindow(about.window); }));
    EXPECT_TRUE(IsWindow(dialog)) << "the About box took the Find dialog with it";
    EXPECT_EQ(launch.exitCode(0), -1);

    // Past the last match a message stands; a close now takes the dialog at
    // once, and the program ends when the message is answered.
    ASSERT_TRUE(focusControl(window, control(IDC_RESULT)));
    ASSERT_TRUE(pressKeys({VK_CONTROL, VK_END}));
    ASSERT_TRUE(pressKeys({VK_F3}));
    const ShownBox message = shownMessage();
    ASSERT_NE(message.window, nullptr);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(within([&] { return !IsWindow(dialog); })) << "the dialog outlived the window";
    SendMessageA(message.window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(launch.exitCode(), 1);
}

// Escape in the window, the dialog open, ends the program as Exit does.
TEST_F(Find, EscapeInTheWindowEndsItWithTheDialogOpen) {
    Launch launch("", folder, tmp);
    start(launch);
    ASSERT_NE(openFind(IDC_SOURCE), nullptr);
    ASSERT_TRUE(focusControl(window, control(IDC_SOURCE)));
    ASSERT_TRUE(pressKeys({VK_ESCAPE}));
    EXPECT_EQ(launch.exitCode(), 1);
}

} // namespace
