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

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    appInstance = instance;
    commandArgument = getCommandArgument();
    HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS &&
        (std::strlen(commandArgument) <= 1 || handOver(commandArgument, mutex)))
        return 0;
    // The manifest asks for version 6 of the common controls, which draw the
    // buttons and boxes themed; Windows XP makes no dialog with them unless
    // the library is loaded first.
    InitCommonControls();
    DialogBoxParamW(appInstance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDlgProc, 0);
    if (mutex)
        ReleaseMutex(mutex);
    return 1;
}
