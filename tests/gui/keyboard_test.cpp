// Real keys and clicks, given through the X server, where a message sent
// straight to a window would pass by what is under test: the mnemonics, the
// tab order, Escape, Alt+F4 and the close box. Also the screenshot.
#include "../../resources/resource.h"
#include "driving.h"
#include "pointing.h"

namespace {

class Keyboard : public SorvaneTest {
  protected:
    // Gives the main window the X input focus, then runs the xdotool words.
    static ::testing::AssertionResult press(const std::string& xdotoolWords) {
        return xdotoolOn("^Sorvane$", xdotoolWords);
    }
};

TEST_F(Keyboard, AltCCooksAndTabGoesThroughTheControlsInOrder) {
    Launch launch("", folder, tmp);
    start(launch);
    paste(IDC_SOURCE,
          "name=Ada+Lovelace&email=ada%40example.org&subject=Bug%3A+the+%22Send%22+button+does+"
          "nothing&message=Pressing+Send+on+the+contact+form+shows+a+spinner%2C+then+the+page+"
          "reloads+and+the+text+is+gone.%0AIt+happens+in+every+browser+I+tried.&priority=2&"
          "agree=on");
    ASSERT_TRUE(press("key alt+c"));
    EXPECT_TRUE(within([&] { return !enabled(IDC_COOK); })) << "Alt+C did not cook";
    EXPECT_EQ(text(IDC_RESULT).rfind("name:  Ada Lovelace\r\n", 0), 0u) << text(IDC_RESULT);
    EXPECT_TRUE(focusOn(IDC_RESULT));

    // The screenshot, for people to look at: the window right after a cook.
    const std::string shot = unixOutputFolder + "/main-window.png";
    EXPECT_TRUE(takeScreenshot(window, shot)) << "no screenshot " << shot;

    // From the result box on; Cook, disabled after the cook, is passed over.
    struct Stop {
        const char* name;
        int id;
    };
    const Stop order[] = {{"Open", IDC_OPEN},
                          {"About", IDC_ABOUT},
                          {"Exit", IDCANCEL},
                          {"Look inside values", IDC_INSIDE},
                          {"Save", IDC_SAVE},
                          {"Print", IDC_PRINT},
                          {"the source box", IDC_SOURCE},
                          {"the result box", IDC_RESULT}};
    for (const Stop& stop : order) {
        ASSERT_TRUE(press("key Tab"));
        EXPECT_TRUE(focusOn(stop.id)) << "Tab should reach " << stop.name << ", not control "
                                      << GetDlgCtrlID(focusIn(window));
    }

    exitWith(launch);
}

// Escape, Alt+F4 and the close box end the dialog as Exit does.
TEST_F(Keyboard, EscapeAltF4AndTheCloseBoxExit) {
    for (const char* way : {"Escape", "alt+F4", "the close box"}) {
        Launch launch("", folder, tmp);
        start(launch);
        paste(IDC_SOURCE, "a=1");
        click(IDC_COOK);
        ASSERT_EQ(scratchFiles(tmp).size(), 1u) << way;
        if (std::string(way) == "the close box") {
            const POINT at = closeBoxOf(window);
            ASSERT_GE(at.x, 0) << "no close box in the caption";
            ASSERT_TRUE(press(clickAt(at)));
        } else {
            ASSERT_TRUE(press(std::string("key ") + way));
        }
        EXPECT_EQ(launch.exitCode(), 1) << way;
        EXPECT_TRUE(scratchFiles(tmp).empty()) << way << " left the TAB scratch file";
    }
}

} // namespace
