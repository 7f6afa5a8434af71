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
// the first visible line, the modified flag and the encoding as they were;
// nothing is left to undo of a text put back. Frees what resize holds.
void finishBoxResize(HWND box, BoxResize* resize);

// The box's whole text (engineAlloc, a zero after it; *length the units before
// it: what arrived, which the box's length may exceed but never falls short
// of), or null when memory ran out.
wchar_t* boxLetters(HWND box, std::size_t* length);
// The bytes that boxLetters asks for.
std::size_t boxLettersSize(HWND box);

// For a test: every piece of a fill this many units long, or about so (never
// more than the largest), to put a piece's end where the test wants it; 0
// sizes them by their cost again.
void forceFillPieceSize(std::size_t units);
