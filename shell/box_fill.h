// Putting a whole text into one of the window's word-wrapping edit boxes
// quickly, however long its lines.
#pragma once

#include <windows.h>

#include <cstddef>

// Readies an empty box for fillBox: its word-break procedure.
void prepareBoxFill(HWND box);

// Puts length UTF-16 units (a zero after them) into the box, as SetWindowText
// does (caret at the start, the top in view, not modified, nothing to undo, no
// EN_CHANGE acted on), but quickly also when a line of it is very long.
void fillBox(HWND box, const wchar_t* text, std::size_t length);

// Whether fillBox is under way: its EN_CHANGE notifications are not edits.
bool fillingBox();

// For a test: every piece of a fill this many units long, or about so (never
// more than the largest), to put a piece's end where the test wants it; 0
// sizes them by their cost again.
void forceFillPieceSize(std::size_t units);
