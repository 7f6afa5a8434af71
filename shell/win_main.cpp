#include "../resources/resource.h"
#include "shell.h"

#include <commctrl.h>

#include <cstring>

HINSTANCE appInstance;

static const char mutexName[] = "Sorvane Single Instance Mutex";

// A second launch gives its argument to the running window and waits until
// that window has loaded and cooked it.
static void handOver(const char* argument) {
    HWND running = FindWindowA("#32770", "Sorvane");
    if (!running)
        return;
    COPYDATASTRUCT data{};
    data.dwData = WM_OPENPATH;
    data.cbData = static_cast<DWORD>(std::strlen(argument) + 1);
    data.lpData = const_cast<char*>(argument);
    SendMessageA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    SetForegroundWindow(running);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    appInstance = instance;
    commandArgument = getCommandArgument();
    HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (std::strlen(commandArgument) > 1)
            handOver(commandArgument);
        return 0;
    }
    // The manifest asks for version 6 of the common controls, which draw the
    // buttons and boxes themed; Windows XP makes no dialog with them unless
    // the library is loaded first.
    InitCommonControls();
    DialogBoxParamA(appInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDlgProc, 0);
    if (mutex)
        ReleaseMutex(mutex);
    return 1;
}
