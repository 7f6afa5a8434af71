#include "../engine/memory.h"
#include "../engine/text_encoding.h"
#include "../resources/resource.h"
#include "shell.h"

#include <commctrl.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

HINSTANCE appInstance;

static const char mutexName[] = "Sorvane Single Instance Mutex";

// The argument as the running copy is to open it, its double quotes already
// removed as the running copy would remove them, made a full path into full
// (widePathRoom units). A relative name means the folder this launch was
// started in, not the running copy's current one, which any of its Open and
// Save As dialogs moves. The wide call makes full a name of any length the
// system takes; the single-byte one stops at 260 characters. Returns 0 when
// made full, else the C library's error number for the failure.
static int fullPathOf(const char* argument, wchar_t* full) {
    static wchar_t wide[widePathRoom];
    if (!widePathInto(argument, wide, widePathRoom))
        return ENAMETOOLONG;
    if (!*wide)
        return ENOENT; // as opening an empty name fails
    const DWORD got = GetFullPathNameW(wide, static_cast<DWORD>(widePathRoom), full, nullptr);
    if (got == 0 || got >= widePathRoom)
        return ENAMETOOLONG;
    return 0;
}

// A second launch gives its argument to the running window, which copies it,
// answers at once and only then opens it: this launch ends without waiting
// for the load, the cook, or a message that the user has yet to answer.
static void handOver(char* argument) {
    HWND running = FindWindowA("#32770", "Sorvane");
    if (!running)
        return;
    removeDoubleQuotes(argument);
    static wchar_t full[widePathRoom];
    if (const int error = fullPathOf(argument, full)) {
        // Handed over as it stands, the name would be opened in the running
        // copy's folder: another file. This launch says so itself.
        showOpenFailure(nullptr, argument, error);
        return;
    }
    // The single-byte kind whenever the code page holds the path, so that a
    // running copy of an older build still takes it; the wide one otherwise.
    const std::size_t units = std::wcslen(full);
    std::size_t bytes = 0;
    bool lossless = false;
    char* narrow = narrowText(full, units, TextEncoding::codePage, &bytes, &lossless);
    COPYDATASTRUCT data{};
    if (narrow && lossless) {
        data.dwData = WM_OPENPATH;
        data.cbData = static_cast<DWORD>(bytes + 1);
        data.lpData = narrow;
    } else {
        data.dwData = WM_OPENWIDEPATH;
        data.cbData = static_cast<DWORD>((units + 1) * sizeof(wchar_t));
        data.lpData = full;
    }
    // The window the user works in comes to the front first: the running
    // window, or a box of its own that stands over it and has disabled it
    // (the About box, a Save As dialog), which would lose the keyboard to the
    // disabled window. Done before the send, the request is handled before
    // the hand-over (Wine hands it to the window's thread as a message), so
    // that a message box the open then shows is made by the thread in front
    // and comes to the front itself; done after, it would be handled inside
    // that box's loop and put the disabled window over the box.
    SetForegroundWindow(GetLastActivePopup(running));
    SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    engineFree(narrow);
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
