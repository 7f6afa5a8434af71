#include "../engine/memory.h"
#include "../resources/resource.h"
#include "shell.h"

#include <commctrl.h>

#include <cstring>

HINSTANCE appInstance;

static const char mutexName[] = "Sorvane Single Instance Mutex";

// The argument as the running copy is to open it: its double quotes removed,
// as the running copy would remove them, and made a full path. A relative name
// means the folder this launch was started in, not the running copy's current
// one, which any of its Open and Save As dialogs moves. Null when it can't be
// made full (the running copy is then handed the argument as it stands).
static char* fullPathOf(const char* argument) {
    const std::size_t length = std::strlen(argument) + 1;
    char* bare = static_cast<char*>(engineAlloc(length));
    if (!bare)
        return nullptr;
    std::memcpy(bare, argument, length);
    removeDoubleQuotes(bare);
    char* full = nullptr;
    const DWORD size = *bare ? GetFullPathNameA(bare, 0, nullptr, nullptr) : 0;
    if (size > 0)
        full = static_cast<char*>(engineAlloc(size));
    if (full) {
        const DWORD got = GetFullPathNameA(bare, size, full, nullptr);
        if (got == 0 || got >= size) {
            engineFree(full);
            full = nullptr;
        }
    }
    engineFree(bare);
    return full;
}

// A second launch gives its argument to the running window and waits until
// that window has loaded and cooked it.
static void handOver(const char* argument) {
    HWND running = FindWindowA("#32770", "Sorvane");
    if (!running)
        return;
    char* full = fullPathOf(argument);
    const char* path = full ? full : argument;
    COPYDATASTRUCT data{};
    data.dwData = WM_OPENPATH;
    data.cbData = static_cast<DWORD>(std::strlen(path) + 1);
    data.lpData = const_cast<char*>(path);
    SendMessageA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    engineFree(full);
    // The window the user works in: the running window, or a box of its own
    // that stands over it and has disabled it (the About box, a Save As
    // dialog), which would lose the keyboard to the disabled window.
    SetForegroundWindow(GetLastActivePopup(running));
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
    DialogBoxParamW(appInstance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDlgProc, 0);
    if (mutex)
        ReleaseMutex(mutex);
    return 1;
}
