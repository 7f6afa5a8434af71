// The main window: its button states, its scratch file on Exit.
#include "../../resources/resource.h"
#include "driving.h"

namespace {

using MainWindow = SorvaneTest;

TEST_F(MainWindow, PastedTextIsCookedAndExitRemovesTheScratchFile) {
    Launch launch("", folder, tmp);
    start(launch);
    EXPECT_FALSE(enabled(IDC_COOK));
    EXPECT_FALSE(enabled(IDC_SAVE));
    EXPECT_FALSE(enabled(IDC_PRINT));
    paste(IDC_SOURCE, "a=1&b=hello+world%21");
    EXPECT_TRUE(within([&] { return enabled(IDC_COOK); })) << "Cook stays disabled";
    click(IDC_COOK);
    EXPECT_EQ(text(IDC_RESULT), "a:  1\r\nb:  hello world!\r\n");
    const auto files = scratchFiles(tmp);
    ASSERT_EQ(files.size(), 1u) << "one TAB scratch file in TMP";
    EXPECT_EQ(readFile(tmp / files[0]), "1\thello world!");
    exitWith(launch);
    EXPECT_TRUE(fs::is_empty(tmp)) << "Exit removes the TAB scratch file";
}

// What the user's edits leave of the three guarded buttons: Cook wants more
// than two characters in the source box, Save and Print any in the result box.
TEST_F(MainWindow, EditsOfEitherBoxSetTheButtons) {
    Launch launch("", folder, tmp);
    start(launch);
    struct Step {
        const char* what;
        int box;
        const char* text; // replaces the box's whole text
        bool cook, save;
    };
    const Step steps[] = {
        {"two characters", IDC_SOURCE, "ab", false, false},
        {"three characters", IDC_SOURCE, "abc", true, false},
        {"a character and a line break", IDC_SOURCE, "a\r\n", true, false},
        {"an emptied source box", IDC_SOURCE, "", false, false},
        {"a result typed by hand", IDC_RESULT, "x", false, true},
        {"a source again", IDC_SOURCE, "a=1", true, true},
        {"an emptied result box", IDC_RESULT, "", true, false},
    };
    for (const Step& step : steps) {
        replace(step.box, step.text);
        EXPECT_TRUE(within([&] {
            return enabled(IDC_COOK) == step.cook && enabled(IDC_SAVE) == step.save &&
                   enabled(IDC_PRINT) == step.save;
        })) << step.what
            << ": Cook " << enabled(IDC_COOK) << ", Save " << enabled(IDC_SAVE) << ", Print "
            << enabled(IDC_PRINT);
    }
    // After a cook Cook is off; the boxes' other notifications leave it so.
    click(IDC_COOK);
    EXPECT_EQ(text(IDC_RESULT), "a:  1\r\n");
    EXPECT_FALSE(enabled(IDC_COOK));
    for (int box : {IDC_SOURCE, IDC_RESULT})
        for (WORD notification : {EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE, EN_VSCROLL})
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(box, notification),
                         reinterpret_cast<LPARAM>(control(box)));
    EXPECT_FALSE(enabled(IDC_COOK)) << "a notification other than a change set the buttons";
    // Typing in the result box is a change: Cook comes back.
    SendMessageA(control(IDC_RESULT), WM_CHAR, 'z', 0);
    EXPECT_TRUE(within([&] { return enabled(IDC_COOK); })) << "an edit of the result box";
    exitWith(launch);
}

TEST_F(MainWindow, ExitBeforeAnyCookRemovesNoFile) {
    writeFile(tmp / "~svtmpzz", "");
    Launch launch("", folder, tmp);
    start(launch);
    exitWith(launch);
    EXPECT_TRUE(fs::exists(tmp / "~svtmpzz"));
}

} // namespace
