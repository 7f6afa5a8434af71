// Find in the window's boxes: the system's Find dialog for a box, and the
// last searched text found again in one.
#pragma once

#include <windows.h>

#include <cstddef>

// At the window's initialisation: nothing searched yet, no dialog.
void startFinding(HWND window);

// When the window closes: the Find dialog closed with it.
void endFinding();

// For the window's message hook: a key message of the Find dialog's, which
// it then has had as its dialog keys; false for any other.
bool findDialogKey(MSG* message);

// Ctrl+F in box: the Find dialog opens for it, or, open already, searches it
// from now on and takes the keyboard.
void openFindDialog(HWND window, HWND box);

// F3 in box: the last searched text found again after its selection; the
// dialog opened when nothing was searched yet.
void findAgain(HWND window, HWND box);

// Handles message when it is one of Find's own (the dialog's request, its
// search) and says whether it was.
bool handleFindMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr std::size_t notFound = static_cast<std::size_t>(-1);

// Where what (whatLength units, not 0) first stands in text at or after from
// (down), or last stands ending at or before from (up); notFound if nowhere.
// Units are compared as they are: a search that ignores case lowers both.
std::size_t findLetters(const wchar_t* text, std::size_t length, const wchar_t* what,
                        std::size_t whatLength, std::size_t from, bool down);
