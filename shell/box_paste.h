// Pastes that make a line of a box very long go in through the piece-wise
// fill, and so do their undo and redo.
#pragma once

#include <windows.h>

#include <cstddef>

// Makes the box take such pastes (Ctrl+V, Shift+Insert, its context menu's
// Paste, WM_PASTE) through replaceInBox, and their undo (Ctrl+Z, Alt+Backspace,
// the menu's Undo, EM_UNDO, WM_UNDO) too. Other pastes and the undo of every
// other edit stay the control's own, which Alt+Backspace reaches as an undo
// too.
void preparePastes(HWND box);

// After the box's text was taken out and put back as it was (text, length
// units), with the box's record marked as putting it back all the while: the
// undo of its latest long paste is kept, and the control's own undo holds a
// replace again, so that its context menu offers Undo.
void offerPasteUndoAgain(HWND box, const wchar_t* text, std::size_t length);

// For the box's EN_CHANGE of an edit: the undo is the control's own again.
void forgetPasteUndo(HWND box);
