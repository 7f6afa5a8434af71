#include "hosted_main_window.h"

#include "../../engine/files.h"
#include "../../engine/memory.h"
#include "../../shell/shell.h"

#include <cstdlib>

static char noArgument[] = "";

void HostedMainWindow::SetUp() {
    SorvaneTest::SetUp();
    _putenv_s("TMP", tmp.string().c_str());
    commandArgument = noArgument;
    host = std::thread([this] {
        hostThread = GetCurrentThreadId();
        DialogBoxParamA(appInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDlgProc, 0);
    });
    ASSERT_TRUE(within([&] { return (window = shownMainWindow()) != nullptr; }))
        << "the hosted main window did not appear";
    liveBlocks = engineLiveBlocks();
}

void HostedMainWindow::TearDown() {
    failAllocation(0);
    failFileOpen(0);
    if (!window) // the dialog may stand without having shown itself
        within([&] {
            return hostThread && (window = findThreadWindow(hostThread, [](HWND candidate) {
                                      return classOf(candidate) == "#32770";
                                  })) != nullptr;
        });
    if (window)
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    if (host.joinable())
        host.join();
    SorvaneTest::TearDown();
}
