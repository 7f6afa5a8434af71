// A box whose size changes, in three steps around the move: its text laid out
// at the new size quickly, however long its lines, with the user's place in
// it, its modified flag and the undo of its latest long paste as they were.
#pragma once

#include <windows.h>

#include <cstddef>

// Where the user stands in a box: the selection, and the first character of
// the first visible line. Kept over a change of the box's size.
struct BoxView {
    DWORD selectionStart = 0, selectionEnd = 0;
    LRESULT topCharacter = 0;
};
BoxView viewOf(HWND box);
// The selection as it was, and the line that holds topCharacter the first
// visible one, as far as the text reaches below it.
void restoreView(HWND box, const BoxView& view);

// A box that is about to change its size, and how its text is laid out at the
// new size. The box lays out its whole text again in one go when it changes
// size, which takes as long as a single set of it: for a line longer than
// fillBox's quick-line limit, far too long. Such a box is emptied first and
// filled in pieces at its new size; while the user drags the window's border,
// a box that is not quick to lay out keeps its size until the drag ends.
struct BoxResize {
    enum class Way { byTheBox, inPieces, afterTheDrag } way = Way::byTheBox;
    wchar_t* text = nullptr; // inPieces: the box's text, taken out of it (engineAlloc)
    std::size_t length = 0;
    // byTheBox: whether the box's word breaking, which the box asks with the
    // line length of its old size, breaks a line of this text (a word longer
    // than a line, a TAB), so that the box lays it out once more at the new one.
    std::size_t longestWord = 0;
    bool tabs = false;
    BoxView view;
    BOOL modified = FALSE;
    LONG style = 0;
    // inPieces: where the box stood in its window before; hidden from drawing,
    // it leaves what it drew there for the window to draw afresh.
    RECT place{};
};
// Before the box's size changes: chooses the way, and for inPieces takes the
// text out (one read), leaving the box empty, hidden from drawing and cheap
// to resize. Without memory for the read the box lays its text out itself.
void prepareBoxResize(HWND box, bool dragging, BoxResize* resize);
// After the box's size has changed: the line length of its word breaking
// measured again from its format rectangle.
void boxResized(HWND box);
// After boxResized: the text put back in pieces at the new size (inPieces) or
// laid out once more where the word breaking needs it, with the selection,
// the first visible line, the modified flag, the encoding and the undo of the
// latest long paste as they were; nothing else is left to undo of a text put
// back; the part of the window that the box left drawn afresh. Frees what
// resize holds.
void finishBoxResize(HWND box, BoxResize* resize);
