#include "../engine/memory.h"
#include "../resources/resource.h"
#include "shell.h"

#include <cerrno>
#include <climits>
#include <commdlg.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <shellapi.h>

static void showOpenFailure(HWND window, const char* path, int error) {
    static const char format[] = "Can't open the following file:\n%s\nError code: %d";
    // Sized for the whole path, however long it is.
    const std::size_t size = std::strlen(path) + sizeof format + 16;
    char* text = static_cast<char*>(std::malloc(size));
    if (!text) {
        showMemoryShortfall(window, "Failed to allocate enough memory!", static_cast<double>(size));
        return;
    }
    std::snprintf(text, size, format, path, error);
    MessageBoxA(window, text, "Failed to open the file", MB_ICONERROR | MB_OK);
    std::free(text);
}

void loadIntoSource(HWND window, const char* path, bool focusCook) {
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        showOpenFailure(window, path, errno);
        return;
    }
    // The size in 64 bits: a file of 2 GiB or more is one too large to hold,
    // not a wrapped count.
    long long size = -1;
    if (_fseeki64(file, 0, SEEK_END) == 0)
        size = _ftelli64(file);
    char* text = size >= 0 && size <= INT_MAX - 2
                     ? static_cast<char*>(engineAlloc(static_cast<std::size_t>(size) + 2))
                     : nullptr;
    if (!text) {
        showMemoryShortfall(window, "Failed to allocate enough memory!",
                            static_cast<double>(size < 0 ? 0 : size));
        std::fclose(file);
        return;
    }
    // Never more than the size found, should the file grow meanwhile.
    std::rewind(file);
    const std::size_t got = std::fread(text, 1, static_cast<std::size_t>(size), file);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        engineFree(text);
        showOpenFailure(window, path, error);
        return;
    }
    text[got] = '\0';
    SetWindowTextA(GetDlgItem(window, IDC_SOURCE), text);
    engineFree(text);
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
        const DWORD error = CommDlgExtendedError();
        if (error) { // 0: the user cancelled
            char text[96];
            std::snprintf(text, sizeof text, "Error #%d has occured while trying to open a file.",
                          static_cast<int>(error));
            MessageBoxA(window, text, "An error has occured", MB_ICONERROR | MB_OK);
        }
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
    char* path = static_cast<char*>(std::malloc(length + 1));
    if (!path) {
        DragFinish(drop);
        showMemoryShortfall(window, "Failed to allocate enough memory!", length + 1.0);
        return;
    }
    DragQueryFileA(drop, 0, path, length + 1);
    DragFinish(drop);
    loadIntoSource(window, path, false);
    std::free(path);
}

void openPath(HWND window, char* path) {
    char* write = path;
    for (const char* read = path; *read; ++read)
        if (*read != '"')
            *write++ = *read;
    *write = '\0';
    loadIntoSource(window, path, true);
}
