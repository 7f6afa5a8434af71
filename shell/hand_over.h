// A second launch hands its argument to the window that is already running,
// which opens it as if it had been its own.
#pragma once

#include <windows.h>

// A pointer means nothing in another process, so the text travels as
// WM_COPYDATA whose dwData is this number, the text in the code page and its
// terminating zero as the data.
#define WM_OPENPATH (WM_USER + 1001)
// The same hand-over with the text in UTF-16 and its zero unit, for a path
// that the code page does not hold. Builds before it send only WM_OPENPATH.
#define WM_OPENWIDEPATH (0x10000 + WM_OPENPATH)

// A running copy is found as a window of class "#32770" captioned "Sorvane".
// Its own boxes can be such windows too (a message captioned as the window
// is), so the main window is marked as the one to hand over to: from its
// initialisation until it is destroyed. The mark is a window property of
// this name, which another process reads with GetProp.
constexpr char handOverMark[] = "Sorvane: takes a second launch's file";
void markHandOverWindow(HWND window);
void unmarkHandOverWindow(HWND window);

// The sending end, in a launch that found the mutex held: argument, as the
// command line gave it, made a full path and given to the running window.
// False when the copy that held the mutex ended before its window was found:
// this launch holds the mutex then, and is the one to open its file.
bool handOver(char* argument, HANDLE mutex);

// The receiving end, for the main window's WM_COPYDATA: the path is copied,
// the sender answered at once, and only then is the path opened.
void openHandedOver(HWND window, const COPYDATASTRUCT* data);
