/*
 * Runs the main dialog on a second thread of the test process, so tests share its memory. SetUp
 * waits for the window and settles it before taking the block count as a baseline; TearDown closes
 * it and joins the thread.
 */
#include "hosted_main_window.h"

#include "../../engine/files.h"
#include "../../engine/memory.h"
#include "../../shell/shell.h"

#include <cstdlib>

static char noArgument[] = "";

static const UINT settleMessage = RegisterWindowMessageA("Sorvane tests: settle");

// Runs on the window's thread for the settle message: a wait that times out
// at once still reads the window system's events first.
static LRESULT CALLBACK settleHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == settleMessage)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void HostedMainWindow::settle() const {
    // A hook on another thread of the same process needs no module handle. SendMessageA returns
    // only after the hook has run there, so unhooking next is not too early.
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, settleHook, nullptr, hostThread);
    ASSERT_NE(hook, nullptr);
    SendMessageA(window, settleMessage, 0, 0);
    UnhookWindowsHookEx(hook);
}

void HostedMainWindow::SetUp() {
    SorvaneTest::SetUp();
    _putenv_s("TMP", tmp.string().c_str());
    commandArgument = noArgument;
    // The thread id is stored before the modal call, which returns only once the dialog ends.
    host = std::thread([this] {
        hostThread = GetCurrentThreadId();
        DialogBoxParamW(appInstance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDlgProc, 0);
    });
    ASSERT_TRUE(within([&] { return (window = shownMainWindow()) != nullptr; }))
        << "the hosted main window did not appear";
    settle();
    liveBlocks = engineLiveBlocks();
}

void HostedMainWindow::TearDown() {
    failAllocation(0);
    failFileOpen(0);
    watchFileOpens(nullptr);
    if (!window) // the dialog may stand without having shown itself
        within([&] {
            // hostThread stays 0 until the new thread has run its first statement.
            return hostThread && (window = findThreadWindow(hostThread, [](HWND candidate) {
                                      return classOf(candidate) == "#32770";
                                  })) != nullptr;
        });
    if (window)
        closeWindow(window);
    // Destroying a joinable std::thread would terminate the program.
    if (host.joinable())
        host.join();
    SorvaneTest::TearDown();
}
