// Whether closing the window would lose text of the user's: what was typed
// or pasted into a box, or edited in the result box, and has not been saved.
#pragma once

#include "../output/output.h"

#include <windows.h>

// At the window's initialisation: two empty boxes, nothing to lose.
void startUnsavedText();

// The source box holds a file's text, as the file holds it.
void noteSourceLoaded(HWND window);

// An edit of the user's in a box: typed, pasted, cut, undone.
void noteUserEdit(HWND box);

// A cook has put its listing into the result box, and its TAB-delimited
// record into the scratch file that Save copies.
void noteCooked(HWND window);
void noteCookRecord();

// Save has written what.
void noteSaved(HWND window, Saved what);

// Whether a box holds text that the user would lose.
bool textToLose(HWND window);
