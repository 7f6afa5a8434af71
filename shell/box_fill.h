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

// Whether replacing units start to end of a box's text, current (length
// currentLength), by length units of text would leave a line that a single
// replace lays out slowly, among those the replace lays out again.
bool replacementHasLongLine(const wchar_t* current, std::size_t currentLength, std::size_t start,
                            std::size_t end, const wchar_t* text, std::size_t length);

// Replaces units start to end of the box's text, which is current, by length
// units of text (a zero after them), as one EM_REPLACESEL that can be undone
// does (the caret right after the text, nothing selected, scrolled to the
// caret, modified; no EN_CHANGE acted on), but quickly also when that makes a
// line very long. The control's own undo then holds a replace of a character
// by itself (by nothing: the whole replace), so it has something to undo.
void replaceInBox(HWND box, const wchar_t* current, std::size_t currentLength, std::size_t start,
                  std::size_t end, const wchar_t* text, std::size_t length);

// Whether fillBox or replaceInBox is under way: their EN_CHANGE notifications
// are not edits.
bool fillingBox();
