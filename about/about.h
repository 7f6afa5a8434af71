// The About box: a command of the main window, and the homepage link it holds.
#pragma once

#include <windows.h>

// Runs the modal About box over owner.
void showAbout(HWND window);

INT_PTR CALLBACK AboutDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Writes the homepage's Internet Shortcut into the scratch folder and has the
// shell open it, with window as the owner of whatever the shell shows.
void openHomepage(HWND window);
