// The keys of a Windows text tool, pressed as a user presses them: Ctrl+O
// and Ctrl+S do what Open and Save do, Ctrl+Enter in a box
// cooks, Ctrl+A in a box selects all of it. A key whose button is disabled
// does nothing, and the keys are the Find dialog's own, or a modal dialog's,
// while one of them has the keyboard.
#include "../../resources/resource.h"
#include "driving.h"

#include <dlgs.h>

namespace {

class WindowKeys : public SorvaneTest {
  protected:
    // Ctrl and key, pressed with the focus on control id.
    ::testing::AssertionResult pressIn(int id, WORD key) {
        if (!focusControl(window, control(id)))
            return ::testing::AssertionFailure() << "control " << id << " got no focus";
        if (!pressKeys({VK_CONTROL, key}))
            return ::testing::AssertionFailure() << "the keys were not sent";
        return ::testing::AssertionSuccess();
    }

    // Whatever stands with this caption, answered with Cancel until none is
    // left: Print shows Wine's message "Print" before its dialog when the
    // prefix has no printer.
    static void cancelAll(const char* caption) {
        while (HWND standing = FindWindowA("#32770", caption)) {
            SendMessageA(standing, WM_COMMAND, IDCANCEL, 0);
            within([&] { return !IsWindow(standing); });
        }
    }

    // The state of both boxes, to show that a key changed nothing.
    struct Boxes {
        std::wstring source, result;
        Selection sourceSelection, resultSelection;
        bool cook;
        bool operator==(const Boxes&) const = default;
    };
    Boxes boxes() const {
        return {lettersOf(control(IDC_SOURCE)), lettersOf(control(IDC_RESULT)),
                selectionOf(control(IDC_SOURCE)), selectionOf(control(IDC_RESULT)),
                enabled(IDC_COOK)};
    }
};

// Ctrl+O and Ctrl+S open what Open and Save open, from either box and from
// a button that has the focus, as the button itself does. Save, disabled
// while the result box is empty, opens nothing then. (Ctrl+P is with the
// printing tests, which have a printer.)
TEST_F(WindowKeys, CtrlOAndCtrlSOpenWhatTheirButtonsOpen) {
    Launch launch("", folder, tmp);
    start(launch);
    ASSERT_FALSE(enabled(IDC_SAVE));
    ASSERT_TRUE(pressIn(IDC_RESULT, 'S'));
    EXPECT_EQ(findBox("Save the Results", 1500).window, nullptr)
        << "Ctrl+S saved with Save disabled";
    paste(IDC_RESULT, "typed");
    struct Case {
        WORD key;
        const char* dialog;
    };
    for (const Case& key : {Case{'O', "Open a File For Cooking"}, Case{'S', "Save the Results"}}) {
        for (int in : {IDC_SOURCE, IDC_RESULT, IDC_ABOUT}) {
            SCOPED_TRACE(std::string("Ctrl+") + char(key.key) + " in control " +
                         std::to_string(in));
            ASSERT_TRUE(pressIn(in, key.key));
            const ShownBox shown = findBox(key.dialog);
            ASSERT_NE(shown.window, nullptr);
            EXPECT_EQ(shown.owner, window);
            cancelAll(key.dialog);
            activateAfterBox();
            EXPECT_TRUE(within([&] { return IsWindowEnabled(window) != FALSE; }));
        }
    }
    EXPECT_EQ(text(IDC_SOURCE), "");
    EXPECT_EQ(text(IDC_RESULT), "typed");
    exitWith(launch);
}

// Ctrl+Enter cooks from either box while Cook takes clicks, and puts no
// line break into the box in any case.
TEST_F(WindowKeys, CtrlEnterCooksFromEitherBoxAndBreaksNoLine) {
    Launch launch("", folder, tmp);
    start(launch);
    const std::wstring listing = L"a:  1\r\nb:  2\r\n";
    // Cook disabled: an empty source box.
    ASSERT_TRUE(pressIn(IDC_SOURCE, VK_RETURN));
    EXPECT_FALSE(within([&] { return !lettersOf(control(IDC_SOURCE)).empty(); }, 1000))
        << "Ctrl+Enter put a line break into the box";

    ASSERT_TRUE(focusControl(window, control(IDC_SOURCE)));
    ASSERT_TRUE(typeLetters(L"a=1&b=2"));
    ASSERT_TRUE(within([&] { return enabled(IDC_COOK); }));
    ASSERT_TRUE(pressIn(IDC_SOURCE, VK_RETURN));
    EXPECT_TRUE(within([&] { return lettersOf(control(IDC_RESULT)) == listing; }))
        << "Ctrl+Enter in the source box did not cook";
    EXPECT_TRUE(lettersOf(control(IDC_SOURCE)) == L"a=1&b=2")
        << utf8Of(lettersOf(control(IDC_SOURCE)));
    EXPECT_FALSE(enabled(IDC_COOK));
    EXPECT_TRUE(focusOn(IDC_RESULT)) << "the focus is not where a cook puts it";

    // Cook disabled after the cook: nothing, in the result box either.
    const Boxes cooked = boxes();
    ASSERT_TRUE(pressIn(IDC_RESULT, VK_RETURN));
    EXPECT_FALSE(within([&] { return !(boxes() == cooked); }, 1000))
        << "Ctrl+Enter changed the boxes with Cook disabled";

    // An edit of the result box enables Cook again: the key cooks from there.
    SendMessageW(control(IDC_RESULT), EM_SETSEL, 0, -1);
    ASSERT_TRUE(typeLetters(L"by hand"));
    ASSERT_TRUE(within([&] { return enabled(IDC_COOK); }));
    ASSERT_TRUE(pressIn(IDC_RESULT, VK_RETURN));
    EXPECT_TRUE(within([&] { return lettersOf(control(IDC_RESULT)) == listing; }))
        << "Ctrl+Enter in the result box did not cook: " << utf8Of(lettersOf(control(IDC_RESULT)));
    EXPECT_FALSE(enabled(IDC_COOK));
    exitWith(launch);
}

TEST_F(WindowKeys, CtrlASelectsAllOfEitherBox) {
    Launch launch("", folder, tmp);
    start(launch);
    const std::wstring text = L"one\r\ntwo \u0434\u0432\u0430";
    for (int box : {IDC_SOURCE, IDC_RESULT}) {
        setLetters(control(box), text);
        SendMessageW(control(box), EM_SETSEL, 2, 2);
    }
    for (int box : {IDC_SOURCE, IDC_RESULT}) {
        const int other = box == IDC_SOURCE ? IDC_RESULT : IDC_SOURCE;
        ASSERT_TRUE(pressIn(box, 'A'));
        EXPECT_TRUE(within([&] {
            return selectionOf(control(box)) == Selection{0, static_cast<DWORD>(text.size())};
        })) << "box "
            << box;
        EXPECT_TRUE(lettersOf(control(box)) == text) << "box " << box;
        EXPECT_TRUE(
            selectionOf(control(other)) ==
            (box == IDC_SOURCE ? Selection{2, 2} : Selection{0, static_cast<DWORD>(text.size())}))
            << "the other box";
    }
    exitWith(launch);
}

// With the Find dialog, or a modal dialog, over the window, the keys are
// that dialog's: none of them gives a command of the window. Ctrl+Enter is
// the dialog's Enter: Find Next in the Find dialog, OK in the About box.
TEST_F(WindowKeys, TheKeysAreTheFindDialogsOrAModalDialogsOwn) {
    Launch launch("", folder, tmp);
    start(launch);
    paste(IDC_SOURCE, "a=1");
    paste(IDC_RESULT, "typed");
    ASSERT_TRUE(enabled(IDC_COOK) && enabled(IDC_SAVE) && enabled(IDC_PRINT));
    ASSERT_TRUE(pressIn(IDC_RESULT, 'F'));
    const ShownBox find = findBox("Find");
    ASSERT_NE(find.window, nullptr);
    HWND field = GetDlgItem(find.window, edt1);
    ASSERT_TRUE(within([&] { return focusIn(window) == field; }));
    ASSERT_TRUE(typeLetters(L"yped"));
    ASSERT_TRUE(within([&] { return lettersOf(field) == L"yped"; }));
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_ABOUT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control(IDC_ABOUT)));
    const ShownBox about = findBox("About Sorvane...");
    ASSERT_NE(about.window, nullptr);
    struct Where {
        const char* what;
        HWND dialog, focus;
    };
    for (const Where& where :
         {Where{"the About box", about.window, GetDlgItem(about.window, IDC_ABOUT_OK)},
          Where{"the Find dialog", find.window, field}}) {
        SCOPED_TRACE(where.what);
        // Where Find Next starts from: the dialog manager selected all of the
        // box as the About box gave the window back.
        SendMessageW(control(IDC_RESULT), EM_SETSEL, 0, 0);
        ASSERT_TRUE(focusControl(where.dialog, where.focus));
        for (WORD key : {WORD('O'), WORD('S'), WORD('P'), WORD('A'), WORD(VK_RETURN)}) {
            SCOPED_TRACE(std::string("Ctrl+") +
                         (key == VK_RETURN ? "Enter" : std::string(1, char(key))));
            // Taken now: the dialog manager selects all of a box that gets the
            // focus back as the window is activated again.
            const Boxes before = boxes();
            ASSERT_TRUE(pressKeys({VK_CONTROL, key}));
            EXPECT_FALSE(within(
                [&] {
                    const Boxes now = boxes();
                    return FindWindowA("#32770", "Open a File For Cooking") ||
                           FindWindowA("#32770", "Save the Results") ||
                           FindWindowA("#32770", "Print") || now.source != before.source ||
                           now.result != before.result || now.cook != before.cook ||
                           (key == 'A' && !(now == before));
                },
                1000))
                << "a command of the window ran";
            cancelAll("Open a File For Cooking");
            cancelAll("Save the Results");
            cancelAll("Print");
        }
    }
    EXPECT_TRUE(within([&] { return !IsWindow(about.window); }))
        << "Enter did not close the About box";
    EXPECT_TRUE(selectionOf(control(IDC_RESULT)) == Selection({1, 5})) << "Enter did not find";
    EXPECT_TRUE(lettersOf(field) == L"yped") << utf8Of(lettersOf(field));
    EXPECT_TRUE(IsWindow(find.window));
    exitWith(launch);
}

} // namespace
