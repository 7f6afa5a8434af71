// The message boxes that more than one command shows.
#include "../engine/report_error.h"
#include "shell.h"

#include <cstdio>

void reportError(const char* caption, const char* text) {
    MessageBoxA(nullptr, text, caption, MB_ICONERROR | MB_OK);
}

void showMemoryShortfall(HWND window, const char* caption, double size) {
    char text[96];
    std::snprintf(text, sizeof text, "Not enough memory for data, tried to allocate %.2gKB.",
                  static_cast<float>(size) / 1024.0);
    MessageBoxA(window, text, caption, MB_ICONERROR | MB_OK);
}
