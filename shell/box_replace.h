// Replacing part of a box's text quickly, also when that makes a line very
// long, for the long pastes and their undo (box_paste.cpp).
#pragma once

#include <windows.h>

#include <cstddef>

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

// Replaces the character of the box's text (text, length units) before unit
// caret (at the start, the one after it) by itself, which the control can
// undo: its own undo then holds a replace that changes nothing. Its context
// menu offers Undo by that, and a paste's own undo answers it (box_paste.cpp);
// an edit typed next is undone alone, as after the control's own replace. Of
// the same length, it lays out only its line. The caret stands after it.
void replaceCharacterByItself(HWND box, const wchar_t* text, std::size_t length, std::size_t caret);
