// Find in the window's boxes: Ctrl+F in a box opens the system's Find dialog
// for that box, F3 in a box finds the last searched text again in it.
#pragma once

#include <windows.h>

#include <cstddef>

// At the window's initialisation, on its thread: the message hook that takes
// Ctrl+F and F3 in the boxes and gives the Find dialog its dialog keys.
void startFinding(HWND window);

// When the window closes: the Find dialog closed with it, the hook removed.
void endFinding();

// Handles message when it is one of Find's own (the dialog's request, a key
// taken in a box) and says whether it was.
bool handleFindMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr std::size_t notFound = static_cast<std::size_t>(-1);

// Where what (whatLength units, not 0) first stands in text at or after from
// (down), or last stands ending at or before from (up); notFound if nowhere.
// Units are compared as they are: a search that ignores case lowers both.
std::size_t findLetters(const wchar_t* text, std::size_t length, const wchar_t* what,
                        std::size_t whatLength, std::size_t from, bool down);
