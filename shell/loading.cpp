#include "../engine/files.h"
#include "../engine/memory.h"
#include "../resources/resource.h"
#include "shell.h"

#include <cerrno>
#include <commdlg.h>
#include <cstdio>
#include <cstring>
#include <shellapi.h>

void loadIntoSource(HWND window, const char* path, bool focusCook) {
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        showOpenFailure(window, path, errno);
        return;
    }
    char* text = nullptr;
    long long size = 0;
    const ReadStatus read = readWholeFile(file, &text, &size);
    const int error = errno;
    std::fclose(file);
    if (read == ReadStatus::noMemory) {
        showMemoryShortfall(window, "Failed to allocate enough memory!", static_cast<double>(size));
        return;
    }
    if (read == ReadStatus::failed) { // a read error: told like a file that does not open
        showOpenFailure(window, path, error);
        return;
    }
    double wanted = 0;
    const bool filled = setBoxFileText(GetDlgItem(window, IDC_SOURCE), text,
                                       static_cast<std::size_t>(size), &wanted);
    engineFree(text);
    if (!filled) {
        showMemoryShortfall(window, "Failed to allocate enough memory!", wanted);
        return;
    }
    EnableWindow(GetDlgItem(window, IDC_COOK), TRUE);
    if (focusCook)
        SetFocus(GetDlgItem(window, IDC_COOK));
    SendMessageA(window, WM_COMMAND, IDC_COOK, 0);
}

void openWithDialog(HWND window) {
    char path[2048] = "";
    OPENFILENAMEA settings{};
    settings.lStructSize = 76; // the size that every version of the dialog knows
    settings.hwndOwner = window;
    settings.lpstrFilter = "All Files\0*.*\0Text Files\0*.TXT\0";
    settings.nFilterIndex = 1;
    settings.lpstrFile = path;
    settings.nMaxFile = sizeof path;
    settings.lpstrTitle = "Open a File For Cooking";
    settings.Flags = OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    settings.lpstrDefExt = "txt";
    if (!GetOpenFileNameA(&settings)) {
        showCommonDialogFailure(window, CommDlgExtendedError());
        return;
    }
    loadIntoSource(window, path, false);
}

void openDroppedFile(HWND window, HDROP drop) {
    if (DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) != 1) {
        HWND top = GetTopWindow(nullptr);
        BringWindowToTop(window);
        MessageBoxA(window, "One file at a time please.", "Drag and drop", MB_OK);
        BringWindowToTop(top);
        DragFinish(drop);
        return;
    }
    // Sized from the drop, so that a path of any length loads.
    const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
    char* path = static_cast<char*>(engineAlloc(length + 1));
    if (!path) {
        DragFinish(drop);
        showMemoryShortfall(window, "Failed to allocate enough memory!", length + 1.0);
        return;
    }
    DragQueryFileA(drop, 0, path, length + 1);
    DragFinish(drop);
    loadIntoSource(window, path, false);
    engineFree(path);
}

void removeDoubleQuotes(char* text) {
    char* write = text;
    for (const char* read = text; *read; ++read)
        if (*read != '"')
            *write++ = *read;
    *write = '\0';
}

void openPath(HWND window, char* path) {
    removeDoubleQuotes(path);
    loadIntoSource(window, path, true);
}
