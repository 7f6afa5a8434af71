#include "../engine/files.h"
#include "../engine/memory.h"
#include "../engine/text_encoding.h"
#include "../resources/resource.h"
#include "shell.h"
#include "unsaved_text.h"

#include <cerrno>
#include <commdlg.h>
#include <cstdio>
#include <cstring>
#include <shellapi.h>

void loadIntoSource(HWND window, const char* path, bool focusCook) {
    errno = 0;
    std::FILE* file = openUtf8File(path, "rb");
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
    noteSourceLoaded(window);
    EnableWindow(GetDlgItem(window, IDC_COOK), TRUE);
    if (focusCook)
        SetFocus(GetDlgItem(window, IDC_COOK));
    SendMessageA(window, WM_COMMAND, IDC_COOK, 0);
}

void openWithDialog(HWND window) {
    wchar_t path[2048] = L"";
    OPENFILENAMEW settings{};
    settings.lStructSize = 76; // the size that every version of the dialog knows
    settings.hwndOwner = window;
    settings.lpstrFilter = L"All Files\0*.*\0Text Files\0*.TXT\0";
    settings.nFilterIndex = 1;
    settings.lpstrFile = path;
    settings.nMaxFile = sizeof path / sizeof path[0];
    settings.lpstrTitle = L"Open a File For Cooking";
    settings.Flags = OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    settings.lpstrDefExt = L"txt";
    if (!GetOpenFileNameW(&settings)) {
        showCommonDialogFailure(window, CommDlgExtendedError());
        return;
    }
    // At most three bytes of UTF-8 a unit: the chosen path always fits.
    char chosen[sizeof path / sizeof path[0] * 3];
    narrowPathInto(path, chosen, sizeof chosen);
    loadIntoSource(window, chosen, false);
}

void openDroppedFile(HWND window, HDROP drop) {
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1) {
        HWND top = GetTopWindow(nullptr);
        BringWindowToTop(window);
        MessageBoxA(window, "One file at a time please.", "Drag and drop", MB_OK);
        BringWindowToTop(top);
        DragFinish(drop);
        return;
    }
    // Taken in full, however long: the drop counts in UTF-16 units, as the
    // system counts a path, and the path is then kept as UTF-8, sized for it.
    static wchar_t dropped[widePathRoom];
    const UINT length = DragQueryFileW(drop, 0, dropped, static_cast<UINT>(widePathRoom));
    DragFinish(drop);
    dropped[length < widePathRoom ? length : 0] = L'\0';
    const std::size_t size = narrowPathSize(dropped);
    char* path = static_cast<char*>(engineAlloc(size));
    if (!path) {
        showMemoryShortfall(window, "Failed to allocate enough memory!", static_cast<double>(size));
        return;
    }
    narrowPathInto(dropped, path, size);
    loadIntoSource(window, path, false);
    engineFree(path);
}

// Works in place, as write never passes read: "a b".txt in quotes becomes a b.txt.
void removeDoubleQuotes(char* text) {
    char* write = text;
    for (const char* read = text; *read; ++read)
        if (*read != '"')
            *write++ = *read;
    *write = '\0';
}

// The path is edited, so it must be writable.
void openPath(HWND window, char* path) {
    removeDoubleQuotes(path);
    loadIntoSource(window, path, true);
}
