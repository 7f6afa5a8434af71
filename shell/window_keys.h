// The main window's keys, as a Windows text tool has them: Ctrl+O opens,
// Ctrl+S saves, Ctrl+P prints, Ctrl+Enter in a box cooks, Ctrl+A in a box
// selects all of it, Ctrl+F in a box finds in it and F3 finds again.
#pragma once

#include <windows.h>

// At the window's initialisation, on its thread: the message hook that takes
// these keys and gives the Find dialog its dialog keys.
void startWindowKeys(HWND window);

// When the window closes: the hook removed.
void endWindowKeys();

// Handles message when it is a key that the hook took, and says whether it was.
bool handleWindowKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
