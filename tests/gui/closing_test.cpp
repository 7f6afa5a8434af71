// A close of the main window that arrives while a box or dialog of the window
// is up (a window manager's close, "End task") ends the program as soon as
// that box has gone, so that no hidden copy stays behind holding the mutex and
// swallowing every later launch.
#include "../../resources/resource.h"
#include "driving.h"

namespace {

class Closing : public SorvaneTest {
  protected:
    // The window is gone: the process ended with 1, the TAB scratch file has
    // been removed, and a new launch is a first instance with its window.
    void expectEnded(Launch& launch, const std::string& what) {
        EXPECT_EQ(launch.exitCode(), 1) << what << ": the program did not end";
        EXPECT_TRUE(scratchFiles(tmp).empty()) << what << ": a scratch file stayed behind";
        Launch next("", folder, tmp);
        ASSERT_NO_FATAL_FAILURE(start(next)) << what << ": the next launch shows no window";
        exitWith(next);
    }

    // A cook, so that there is a TAB scratch file to remove: of a file handed
    // over, so that there is no text to lose and a close asks nothing.
    void cookSomething() {
        writeFile(folder / "form.txt", "a=1&b=2");
        Launch second("form.txt", folder, tmp);
        ASSERT_EQ(second.exitCode(), 0);
        ASSERT_TRUE(within([&] { return text(IDC_RESULT) == "a:  1\r\nb:  2\r\n"; }));
        ASSERT_EQ(scratchFiles(tmp).size(), 1u);
    }
};

// The two ways a close reaches the window from outside.
struct CloseMessage {
    const char* what;
    UINT message;
    WPARAM wParam;
};
const CloseMessage closes[] = {
    {"WM_CLOSE", WM_CLOSE, 0},
    {"IDCANCEL", WM_COMMAND, IDCANCEL},
};
const CloseMessage& windowManagersClose = closes[0];

// Sent, so that the close has been handled, inside the loop of whatever box
// is up, when this returns.
bool sendClose(HWND window, const CloseMessage& close) {
    DWORD_PTR ignored;
    return SendMessageTimeoutA(window, close.message, close.wParam, 0, SMTO_NORMAL, 10000,
                               &ignored) != 0;
}

TEST_F(Closing, DuringTheMessageBoxOfAHandedOverFile) {
    for (const CloseMessage& close : closes) {
        Launch first("", folder, tmp);
        ASSERT_NO_FATAL_FAILURE(start(first));
        ASSERT_NO_FATAL_FAILURE(cookSomething());
        // The hand-over of a missing file is still being handled while its
        // message box stands.
        Launch second("missing.txt", folder, tmp);
        const ShownBox box = findBox("Failed to open the file");
        ASSERT_NE(box.window, nullptr) << close.what;
        EXPECT_EQ(box.owner, window) << close.what;
        ASSERT_TRUE(sendClose(window, close)) << close.what;
        EXPECT_TRUE(within([&] { return !IsWindowVisible(window); })) << close.what;
        SendMessageA(box.window, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(second.exitCode(), 0) << close.what << ": the second launch";
        expectEnded(first, close.what);
    }
}

TEST_F(Closing, DuringTheOpenDialog) {
    Launch launch("", folder, tmp);
    ASSERT_NO_FATAL_FAILURE(start(launch));
    ASSERT_NO_FATAL_FAILURE(cookSomething());
    PostMessageA(window, WM_COMMAND, IDC_OPEN, 0);
    const ShownBox dialog = findBox("Open a File For Cooking");
    ASSERT_NE(dialog.window, nullptr);
    ASSERT_TRUE(sendClose(window, windowManagersClose));
    EXPECT_TRUE(within([&] { return !IsWindowVisible(window); }));
    SendMessageA(dialog.window, WM_COMMAND, IDCANCEL, 0);
    expectEnded(launch, "the Open dialog");
}

// With text to lose, a close that comes while a box of the window's stands
// asks first, over that box: No leaves the window and the box as they were,
// Yes ends the program once the box has gone.
TEST_F(Closing, WithTextToLoseDuringTheOpenDialogItAsksFirst) {
    Launch launch("", folder, tmp);
    ASSERT_NO_FATAL_FAILURE(start(launch));
    paste(IDC_SOURCE, "typed=1");
    for (const int answer : {IDNO, IDYES}) {
        const char* what = answer == IDYES ? "Yes" : "No";
        PostMessageA(window, WM_COMMAND, IDC_OPEN, 0);
        const ShownBox dialog = findBox("Open a File For Cooking");
        ASSERT_NE(dialog.window, nullptr) << what;
        PostMessageA(window, WM_CLOSE, 0, 0);
        const ShownBox asked = closeQuestion(window);
        ASSERT_NE(asked.window, nullptr) << what << ": no question";
        EXPECT_EQ(asked.owner, dialog.window) << what << ": not over the dialog";
        SendMessageA(asked.window, WM_COMMAND, answer, 0);
        ASSERT_TRUE(within([&] { return !IsWindow(asked.window); })) << what;
        EXPECT_TRUE(IsWindow(dialog.window)) << what << ": the dialog went with the question";
        EXPECT_EQ(IsWindowVisible(window) != FALSE, answer == IDNO) << what;
        SendMessageA(dialog.window, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(within([&] { return !IsWindow(dialog.window); })) << what;
        if (answer == IDNO) {
            EXPECT_EQ(launch.exitCode(1000), -1) << "No ended the program";
            EXPECT_EQ(text(IDC_SOURCE), "typed=1");
            activateAfterBox();
        }
    }
    EXPECT_EQ(launch.exitCode(), 1);
}

TEST_F(Closing, DuringTheMessageBoxOfAFileNamedAtStart) {
    Launch launch("missing.txt", folder, tmp);
    ASSERT_TRUE(launch.started);
    const ShownBox box = findBox("Failed to open the file");
    ASSERT_NE(box.window, nullptr);
    // The window is made, but not yet shown: its initialisation is still on.
    window = box.owner;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(sendClose(window, windowManagersClose));
    SendMessageA(box.window, WM_COMMAND, IDOK, 0);
    expectEnded(launch, "the start-up message box");
}

} // namespace
