// The message boxes that more than one command shows.
#include "messages.h"
#include "../engine/memory.h"
#include "../engine/report_error.h"
#include "message_owner.h"

#include <cstdio>
#include <cstring>

void reportError(const char* caption, const char* text) {
    MessageBoxA(nullptr, text, caption, MB_ICONERROR | MB_OK);
}

void showMemoryShortfall(HWND window, const char* caption, double size) {
    char text[96];
    std::snprintf(text, sizeof text, "Not enough memory for data, tried to allocate %.2gKB.",
                  static_cast<float>(size) / 1024.0);
    MessageBoxA(messageOwner(window), text, caption, MB_ICONERROR | MB_OK);
}

void showPathFailure(HWND window, const char* format, const char* caption, const char* path,
                     int error) {
    // Sized for the whole path, however long it is.
    const std::size_t size = std::strlen(format) + std::strlen(path) + 16;
    char* text = static_cast<char*>(engineAlloc(size));
    if (!text) {
        showMemoryShortfall(window, "Failed to allocate enough memory!", static_cast<double>(size));
        return;
    }
    std::snprintf(text, size, format, path, error);
    MessageBoxA(messageOwner(window), text, caption, MB_ICONERROR | MB_OK);
    engineFree(text);
}

void showOpenFailure(HWND window, const char* path, int error) {
    showPathFailure(window, "Can't open the following file:\n%s\nError code: %d",
                    "Failed to open the file", path, error);
}

void showCommonDialogFailure(HWND window, unsigned long error) {
    if (!error)
        return;
    char text[96];
    std::snprintf(text, sizeof text, "Error #%d has occured while trying to open a file.",
                  static_cast<int>(error));
    MessageBoxA(messageOwner(window), text, "An error has occured", MB_ICONERROR | MB_OK);
}
