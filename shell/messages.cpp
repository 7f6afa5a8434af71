// The message boxes that more than one command shows.
#include "messages.h"
#include "../engine/memory.h"
#include "../engine/report_error.h"
#include "../engine/text_encoding.h"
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
    // Sized for the whole path, however long it is: the UTF-8 text and, after
    // it, its UTF-16 form, which has no more units than the text has bytes.
    const std::size_t size = std::strlen(format) + std::strlen(path) + 16;
    const std::size_t wideOffset = (size + sizeof(wchar_t) - 1) / sizeof(wchar_t);
    const std::size_t total = (wideOffset + size) * sizeof(wchar_t);
    char* text = static_cast<char*>(engineAlloc(total));
    if (!text) {
        showMemoryShortfall(window, "Failed to allocate enough memory!",
                            static_cast<double>(total));
        return;
    }
    std::snprintf(text, size, format, path, error);
    // The path's own letters, whatever the code page holds; the caption is
    // the program's own, in plain ASCII.
    wchar_t* wide = reinterpret_cast<wchar_t*>(text) + wideOffset;
    const std::size_t length = std::strlen(text);
    widenTextInto(text, length, encodingOf(text, length), wide, size);
    wchar_t wideCaption[64];
    widenTextInto(caption, std::strlen(caption), TextEncoding::codePage, wideCaption,
                  sizeof wideCaption / sizeof wideCaption[0]);
    MessageBoxW(messageOwner(window), wide, wideCaption, MB_ICONERROR | MB_OK);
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
