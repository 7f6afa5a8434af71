// The About box of the real sorvane.exe: a modal box over the main window, its
// controls, the ways it closes, its colours on the screen, and the homepage
// link, which writes the shortcut file and has the shell open it. The shell's
// program for Internet Shortcuts is, for these tests, url_recorder.exe.
#include "../../resources/resource.h"
#include "about_settings.h"
#include "driving.h"
#include "pointing.h"
#include "recorder_browser.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

namespace {

// The pointer itself goes unused; its initialiser is what matters, since it registers the
// environment before main runs and so before the first test. GoogleTest owns the object from then
// on, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const recorder =
    ::testing::AddGlobalTestEnvironment(new RecorderAsBrowser);

const char aboutCaption[] = "About Sorvane...";
// xdotool takes window names as regular expressions, hence the escaped dots; the anchors keep out
// a window whose title merely contains these words.
const char aboutName[] = "^About Sorvane\\.\\.\\.$"; // for xdotool
const std::string shortcutBytes = "[InternetShortcut]\r\nURL=" SORVANE_HOMEPAGE_URL "\r\n\r\n";

class AboutBox : public SorvaneTest {
  protected:
    // The base class makes folder and tmp, so it goes first. A record left by an earlier test
    // would count as a start in this one; a record that does not exist is no error.
    void SetUp() override {
        SorvaneTest::SetUp();
        std::error_code ignored;
        fs::remove(recordFile(), ignored);
    }

    // Presses "About..." and waits for the box.
    HWND openAbout() {
        // Posted, not sent: the box runs its own message loop inside the handler, so a send would
        // not return until the box had gone.
        PostMessageA(window, WM_COMMAND, IDC_ABOUT, 0);
        const ShownBox box = findBox(aboutCaption);
        // An ASSERT cannot stand in a function that returns a value, so a missing box comes back
        // as null and the caller has to stop on it.
        EXPECT_NE(box.window, nullptr) << "no About box";
        return box.window;
    }

    // The box has gone and the main window takes input again.
    ::testing::AssertionResult closed(HWND box) {
        // Both states belong to another process and change while the test runs, so they are polled
        // one after the other, and the failure text tells which one was not reached.
        if (!within([&] { return !IsWindow(box); }))
            return ::testing::AssertionFailure() << "the About box stays";
        if (!within([&] { return IsWindowEnabled(window) != FALSE; }))
            return ::testing::AssertionFailure() << "the main window stays disabled";
        return ::testing::AssertionSuccess();
    }

    // The ASSERT leaves this helper and not the test that called it; a test whose click failed
    // goes on and fails at its next check. The click argument is a piece of xdotool command, by
    // default one press of the left button.
    void clickLink(HWND box, const std::string& click = "click 1") {
        ASSERT_TRUE(
            xdotoolOn(aboutName, clickAt(centreOf(GetDlgItem(box, IDC_ABOUT_LINK)), click)));
    }

    // The recorder's starts, once there are count of them.
    std::vector<std::string> startsOnceThere(std::size_t count) {
        // The outcome of the wait is dropped on purpose: after a timeout the shorter list goes
        // back, and the caller's check of its size reports it. The list is read anew after the
        // wait, so it can also hold more than count starts.
        within([&] { return recordedStarts().size() >= count; });
        return recordedStarts();
    }

    fs::path shortcut() const { return tmp / "~svurlhp.url"; }
};

TEST_F(AboutBox, IsModalOverTheMainWindowWithItsControlsInOrder) {
    Launch launch("", folder, tmp);
    start(launch);
    HWND box = openAbout();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), window);
    EXPECT_FALSE(IsWindowEnabled(window)) << "the main window takes input under the box";
    struct Control {
        int id;
        const char* className;
        std::string text; // not read for the icon
        LONG style;
    };
    // The styles are compared whole, so a bit too many fails just as a missing one does.
    const LONG child = WS_CHILD | WS_VISIBLE;
    // The rows stand in the order in which the box's children are walked below, so moving a row or
    // a control breaks the test. SS_NOTIFY on the link is what makes a static control report
    // clicks to its parent, and the link's text ends in a space.
    const Control controls[] = {
        {IDC_ABOUT_OK, "Button", "OK", child | BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_ABOUT_ICON, "Static", "", child | SS_ICON},
        {IDC_ABOUT_TITLE, "Static", "Sorvane v1.71", child | SS_LEFT},
        {IDC_ABOUT_CONTACT, "Static",
         "Comments, suggestions and questions are welcome: write to the Sorvane authors "
         "at " SORVANE_CONTACT_ADDRESS ". Sorvane is free software under the MIT licence.",
         child | SS_LEFT},
        {IDC_ABOUT_COPYRIGHT, "Static", "Copyright (c) 2026 the Sorvane authors.", child | SS_LEFT},
        {IDC_ABOUT_VISIT, "Static", "Visit my homepage at", child | SS_LEFT},
        {IDC_ABOUT_LINK, "Static", std::string(SORVANE_HOMEPAGE_URL) + " ",
         child | SS_LEFT | SS_NOTIFY},
    };
    // GW_CHILD gives the child at the top of the Z order and GW_HWNDNEXT the one below it, which
    // for a dialog is the order of its template.
    HWND at = GetWindow(box, GW_CHILD);
    for (const Control& control : controls) {
        ASSERT_NE(at, nullptr) << "no control " << control.id;
        EXPECT_EQ(GetDlgCtrlID(at), control.id);
        EXPECT_EQ(classOf(at), control.className) << control.id;
        if (control.id != IDC_ABOUT_ICON) {
            EXPECT_EQ(textOf(at), control.text) << control.id;
        }
        EXPECT_EQ(GetWindowLongA(at, GWL_STYLE), control.style) << control.id;
        // The dialog manager may add WS_EX_NOPARENTNOTIFY to the controls it makes, so that bit is
        // masked out before the rest must be zero.
        EXPECT_EQ(GetWindowLongA(at, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0) << control.id;
        at = GetWindow(at, GW_HWNDNEXT);
    }
    EXPECT_EQ(at, nullptr) << "more than seven controls";
    EXPECT_NE(SendDlgItemMessageA(box, IDC_ABOUT_ICON, STM_GETICON, 0, 0), 0) << "no icon shown";
    // A button reports DLGC_DEFPUSHBUTTON while it has the default style. A clear bit therefore
    // agrees with the BS_PUSHBUTTON expected in the table.
    EXPECT_EQ(SendDlgItemMessageA(box, IDC_ABOUT_OK, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0)
        << "OK is not the default button";

    ASSERT_TRUE(xdotoolOn(aboutName, clickAt(centreOf(GetDlgItem(box, IDC_ABOUT_OK)))));
    EXPECT_TRUE(closed(box));
    exitWith(launch);
}

// Enter too: OK is no default button, so Enter asks the box for IDOK.
TEST_F(AboutBox, OkEnterEscapeAndTheCloseBoxCloseIt) {
    Launch launch("", folder, tmp);
    start(launch);
    // One launch goes through the four ways, so the rounds after the first also show that the box
    // opens again after it was closed.
    for (const char* way : {"OK", "Enter", "Escape", "the close box"}) {
        HWND box = openAbout();
        ASSERT_NE(box, nullptr) << way;
        const std::string how = way;
        if (how == "OK") {
            ASSERT_TRUE(xdotoolOn(aboutName, clickAt(centreOf(GetDlgItem(box, IDC_ABOUT_OK)))));
        } else if (how == "Enter") {
            ASSERT_TRUE(xdotoolOn(aboutName, "key Return"));
        } else if (how == "Escape") {
            ASSERT_TRUE(xdotoolOn(aboutName, "key Escape"));
        } else {
            const POINT at = closeBoxOf(box);
            ASSERT_GE(at.x, 0) << "no close box in the caption";
            ASSERT_TRUE(xdotoolOn(aboutName, clickAt(at)));
        }
        EXPECT_TRUE(closed(box)) << way;
        // A timeout of 0 makes exitCode look without waiting; -1 means that the process still
        // runs.
        EXPECT_EQ(launch.exitCode(0), -1) << way << " ended the program";
    }
    exitWith(launch);
}

TEST_F(AboutBox, AClickOnTheLinkWritesTheShortcutAndStartsTheBrowserOnce) {
    Launch launch("", folder, tmp);
    start(launch);
    HWND box = openAbout();
    ASSERT_NE(box, nullptr);
    clickLink(box);
    const auto starts = startsOnceThere(1);
    ASSERT_EQ(starts.size(), 1u) << "the browser was not started once";
    // Compares the files that the two paths name, not their spelling, so the browser may be handed
    // the same file under a differently written path.
    EXPECT_TRUE(fs::equivalent(fs::path(starts[0]), shortcut())) << starts[0];
    EXPECT_EQ(readFile(shortcut()), shortcutBytes);
    // The 28 bytes around the address are 18 for [InternetShortcut], 2 for its line end, 4 for
    // URL= and 4 for the two closing line ends.
    EXPECT_EQ(readFile(shortcut()).size(), std::string(SORVANE_HOMEPAGE_URL).size() + 28);
    EXPECT_TRUE(IsWindow(box)) << "the box closed";

    // A double click is a click and a double click: two shortcuts, two starts.
    fs::remove(shortcut());
    // With the shortcut and the record gone, the counts start from zero again, and the bytes read
    // below must come from the new clicks.
    fs::remove(recordFile());
    clickLink(box, "click --repeat 2 --delay 80 1");
    EXPECT_EQ(startsOnceThere(2).size(), 2u);
    EXPECT_EQ(readFile(shortcut()), shortcutBytes);

    SendMessageA(box, WM_COMMAND, IDC_ABOUT_OK, 0);
    EXPECT_TRUE(closed(box));
    exitWith(launch);
    EXPECT_EQ(readFile(shortcut()), shortcutBytes) << "the shortcut stays after the end";
}

TEST_F(AboutBox, ATmpEndingInABackslashStillHoldsTheShortcut) {
    Launch launch("", folder, tmp / ""); // "...\tmp\", and the path "...\tmp\\~svurlhp.url"
    start(launch);
    HWND box = openAbout();
    ASSERT_NE(box, nullptr);
    clickLink(box);
    ASSERT_EQ(startsOnceThere(1).size(), 1u);
    // shortcut() is built from tmp without the added backslash, so this also shows that the path
    // with the doubled one leads to the same file.
    EXPECT_EQ(readFile(shortcut()), shortcutBytes);
    SendMessageA(box, WM_COMMAND, IDC_ABOUT_OK, 0);
    exitWith(launch);
}

TEST_F(AboutBox, AMissingTmpFolderIsToldWithoutOwnerAndTheBoxStays) {
    // SetUp makes tmp but nothing below it, so this folder does not exist and the shortcut cannot
    // be created.
    Launch launch("", folder, tmp / "missing");
    start(launch);
    HWND box = openAbout();
    ASSERT_NE(box, nullptr);
    clickLink(box);
    // Found but not dismissed at once, so that the message can be closed below while the About box
    // is watched.
    const ShownBox told = findBox("Cannot proceed!");
    ASSERT_NE(told.window, nullptr) << "no message";
    EXPECT_EQ(told.text, "Failed to open a temporary file to perform the operation!");
    EXPECT_EQ(told.owner, nullptr);
    EXPECT_NE(told.icon, nullptr);
    SendMessageA(told.window, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(within([&] { return !IsWindow(told.window); }));
    EXPECT_TRUE(IsWindow(box)) << "the About box closed";
    EXPECT_TRUE(recordedStarts().empty()) << "the shell was asked all the same";
    SendMessageA(box, WM_COMMAND, IDC_ABOUT_OK, 0);
    EXPECT_TRUE(closed(box));
    exitWith(launch);
}

// The pixels of a window as the screen shows it, from a screenshot.
struct Shot {
    // A width of 0 marks a shot that failed; its rgb is empty, so at() must not be called on it.
    int width = 0, height = 0;
    std::string rgb; // three bytes a pixel, rows top first
    // The caller keeps x and y inside the shot. With a width of 100, pixel (2, 1) starts at byte
    // (1 * 100 + 2) * 3 = 306.
    COLORREF at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return RGB(static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                   static_cast<unsigned char>(rgb[i + 2]));
    }
};

// Takes the screenshot of window into png (kept for people to look at) and
// returns its pixels.
Shot shoot(HWND window, const std::string& png) {
    // The crop is cut out of the whole screen, so whatever covers the window is in the shot too. A
    // window of 300 by 200 at (100, 50) gives "300x200+100+50".
    RECT frame;
    GetWindowRect(window, &frame);
    Shot shot{frame.right - frame.left, frame.bottom - frame.top, {}};
    const std::string crop = std::to_string(shot.width) + "x" + std::to_string(shot.height) + "+" +
                             std::to_string(frame.left) + "+" + std::to_string(frame.top);
    const fs::path raw = fs::temp_directory_path() /
                         ("sorvane-shot-" + std::to_string(GetCurrentProcessId()) + ".rgb");
    // png is already a Unix path, while raw is a Windows one and has to be translated. The && lets
    // a failed import end in a nonzero status, and the rgb output is bare pixels without a header,
    // as Shot reads them.
    if (runUnix("import -window root -crop " + crop + " +repage '" + png + "' && convert '" + png +
                "' -depth 8 'rgb:" + unixPathOf(raw) + "'") != 0)
        return {};
    shot.rgb = readFile(raw);
    fs::remove(raw);
    // A window partly off the screen yields fewer pixels than its frame; refusing such a shot
    // keeps the index in at() within rgb.
    if (shot.rgb.size() != static_cast<std::size_t>(shot.width) * shot.height * 3)
        return {};
    return shot;
}

// A control's pixels in a shot of its dialog.
struct Area {
    // Held by reference, so the Shot has to outlive the Area.
    const Shot& shot;
    RECT rect; // in the shot
    // The right and bottom edges are outside the rectangle, as usual for a RECT, so an empty
    // rectangle counts 0.
    template <typename Pick> int count(Pick pick) const {
        int n = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                n += pick(shot.at(x, y)) ? 1 : 0;
        return n;
    }
    int pixels() const { return (rect.right - rect.left) * (rect.bottom - rect.top); }
};

// Both rectangles are in screen coordinates, and taking off the frame's corner gives places in the
// shot, which includes the caption. A frame at (100, 50) and a control at (120, 90) give (20, 40).
Area areaOf(const Shot& shot, HWND dialog, int id) {
    RECT frame, control;
    GetWindowRect(dialog, &frame);
    GetWindowRect(GetDlgItem(dialog, id), &control);
    OffsetRect(&control, -frame.left, -frame.top);
    return {shot, control};
}

// The shortest and the longest run of ink in a row of an area, for how wide
// the strokes of a text are.
std::pair<int, int> inkRuns(const Area& area, COLORREF background) {
    // An area without ink returns these start values, 1 << 30 and 0. A row with ink in columns 3,
    // 4 and 8 has runs of 2 and 1, which gives {1, 2}.
    int shortest = 1 << 30, longest = 0;
    for (int y = area.rect.top; y < area.rect.bottom; ++y) {
        int run = 0;
        // Goes one column past the right edge so that a run touching the edge is closed as well;
        // the test of x keeps that column from being read.
        for (int x = area.rect.left; x <= area.rect.right; ++x) {
            if (x < area.rect.right && area.shot.at(x, y) != background) {
                ++run;
            } else if (run > 0) {
                shortest = std::min(shortest, run);
                longest = std::max(longest, run);
                run = 0;
            }
        }
    }
    return {shortest, longest};
}

TEST_F(AboutBox, TheLinkIsPureBlueOnButtonFaceAndTheTitleIsBold) {
    Launch launch("", folder, tmp);
    start(launch);
    HWND box = openAbout();
    ASSERT_NE(box, nullptr);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF blue = RGB(0, 0, 255);
    Shot shot;
    // Taken again until the box stands painted, the link blue in it.
    ASSERT_TRUE(within([&] {
        // The last shot stays in the outer variable for the checks below. The width is tested
        // first because a failed shot has no pixels to count.
        shot = shoot(box, unixOutputFolder + "/about-box.png");
        return shot.width > 0 &&
               areaOf(shot, box, IDC_ABOUT_LINK).count([&](COLORREF c) { return c == blue; }) > 0;
    })) << "no blue link on the screen";

    const Area link = areaOf(shot, box, IDC_ABOUT_LINK);
    // Smoothed letters would bring in blends of the two colours, so the check also relies on a
    // display that draws text without smoothing.
    EXPECT_EQ(link.count([&](COLORREF c) { return c != blue && c != face; }), 0)
        << "the link holds other colours than blue on the button face";
    // The underline: one row of blue as wide as the address.
    int widest = 0;
    for (int y = link.rect.top; y < link.rect.bottom; ++y) {
        const Area row{shot, {link.rect.left, y, link.rect.right, y + 1}};
        widest = std::max(widest, row.count([&](COLORREF c) { return c == blue; }));
    }
    EXPECT_GT(widest, 60) << "no underline";

    for (int id : {IDC_ABOUT_TITLE, IDC_ABOUT_CONTACT, IDC_ABOUT_COPYRIGHT, IDC_ABOUT_VISIT}) {
        Area text = areaOf(shot, box, id);
        if (id == IDC_ABOUT_VISIT) // its last units lie under the link
            text.rect.right = std::min(text.rect.right, link.rect.left);
        const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
        EXPECT_GT(text.count([&](COLORREF c) { return c == ink; }), 20) << "control " << id;
        EXPECT_EQ(text.count([&](COLORREF c) { return c != ink && c != face; }), 0)
            << "control " << id << " is not in the default colours";
    }
    // A bold face has no stroke one pixel wide; the normal one of the template has.
    EXPECT_GE(inkRuns(areaOf(shot, box, IDC_ABOUT_TITLE), face).first, 2) << "the title";
    // Measured with the same yardstick as the title: a shortest run of 1 here shows that a normal
    // face on this display does have thin strokes, which gives the title's 2 its meaning.
    Area visit = areaOf(shot, box, IDC_ABOUT_VISIT);
    visit.rect.right = std::min(visit.rect.right, link.rect.left);
    EXPECT_EQ(inkRuns(visit, face).first, 1) << "the visit text";

    SendMessageA(box, WM_COMMAND, IDC_ABOUT_OK, 0);
    EXPECT_TRUE(closed(box));
    exitWith(launch);
}

TEST_F(AboutBox, ACloseOfTheMainWindowUnderTheBoxEndsTheProgramOnceTheBoxHasGone) {
    Launch launch("", folder, tmp);
    start(launch);
    HWND box = openAbout();
    ASSERT_NE(box, nullptr);
    PostMessageA(window, WM_CLOSE, 0, 0);
    // Waits a full second for an exit that must not come, so -1 is the wanted result.
    EXPECT_EQ(launch.exitCode(1000), -1) << "the program ended under the box";
    EXPECT_TRUE(IsWindow(box));
    PostMessageA(GetDlgItem(box, IDC_ABOUT_OK), BM_CLICK, 0, 0);
    // exitWith is not used here, as it would send a second close to a window that has already
    // taken one.
    EXPECT_EQ(launch.exitCode(), 1);
}

} // namespace
