// The main window at any size: it opens at its template's size, can be made
// larger and maximized, never smaller than at first, and its controls follow.
#pragma once

#include <windows.h>

// At the window's initialisation: its size and its controls' places as the
// template made them, which every later size starts from.
void rememberFirstLayout(HWND window);

// WM_GETMINMAXINFO: never smaller than the first size.
void limitWindowSize(HWND window, MINMAXINFO* limits);

// WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE: while the user drags the border, a
// box that is slow to lay out keeps its size; it takes its new one at the end.
void startWindowDrag(HWND window);
void endWindowDrag(HWND window);

// WM_SIZE: the controls placed for the new client size, at once.
void windowSized(HWND window, WPARAM kind);
