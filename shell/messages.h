// The message boxes that more than one command shows, the window's own and
// those of Save and Print.
#pragma once

#include <windows.h>

// "Not enough memory for data, tried to allocate %.2gKB." for size bytes, in a
// message box owned by window.
void showMemoryShortfall(HWND window, const char* caption, double size);

// A failure that names a file: format, with the path and an error number, in a
// message box owned by window. The text is sized for the whole path.
void showPathFailure(HWND window, const char* format, const char* caption, const char* path,
                     int error);
// "Can't open the following file:" with the path and errno, as every command
// that opens a file the user named says it.
void showOpenFailure(HWND window, const char* path, int error);

// "Error #%d has occured while trying to open a file." for a common dialog
// that failed with this extended error; nothing for 0, a cancelled dialog.
void showCommonDialogFailure(HWND window, unsigned long error);
