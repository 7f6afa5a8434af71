// Putting a whole text into one of the window's word-wrapping edit boxes
// quickly, however long its lines, and the pieces that every long text goes
// into a box in: a fill, a replace (box_replace.h) and a resize (box_resize.h).
#pragma once

#include "box_letters.h" // boxLetters, for the files that find it here

#include <windows.h>

#include <cstddef>

// Readies an empty box for fillBox: its word-break procedure.
void prepareBoxFill(HWND box);

// Puts length UTF-16 units (a zero after them) into the box, as SetWindowText
// does (caret at the start, the top in view, not modified, nothing to undo, no
// EN_CHANGE acted on), but quickly also when a line of it is very long.
void fillBox(HWND box, const wchar_t* text, std::size_t length);

// Whether a fill, a replace or a resize is putting text into a box: their
// EN_CHANGE notifications are not edits. Each raises the count while it runs
// and lowers it again, so that one that ends leaves the others under way.
bool fillingBox();
void startFilling();
void endFilling();

// A text with no line longer than this many characters goes in in one set,
// which lays out short lines fastest.
constexpr std::size_t longestQuickLine = 1024;

// Whether a line of text, the first one going on from a line of run units
// before it, is longer than a single set lays out quickly; *run is then the
// length of its last line, so far.
bool runsLong(const wchar_t* text, std::size_t length, std::size_t* run);
// Where the line that unit at stands in ends: at its CR or LF, or at the end.
std::size_t lineEndFrom(const wchar_t* text, std::size_t length, std::size_t at);

// Puts length units of text into the box in pieces from unit at on, the first
// piece in place of the units up to replacedEnd (at least that one, empty for
// no text). Only the last piece can be undone, with undoable set; the others
// leave nothing to undo. False, with nothing changed, when there was no memory
// for a piece.
bool putInPieces(HWND box, std::size_t at, std::size_t replacedEnd, const wchar_t* text,
                 std::size_t length, bool undoable);
// Appends length units of text to the end of the box in pieces, and whether
// the whole text went in; false also when no room for a piece could be had.
bool appendInPieces(HWND box, const wchar_t* text, std::size_t length);

// Keeps a box from being drawn while pieces go in, and returns the style to
// give back to drawAgain, which draws it afresh.
LONG hideFromDrawing(HWND box);
void drawAgain(HWND box, LONG style);

// For a test: every piece of a fill this many units long, or about so (never
// more than the largest), to put a piece's end where the test wants it; 0
// sizes them by their cost again.
void forceFillPieceSize(std::size_t units);
// For a test: how many pieces have gone into the boxes so far, which shows
// the way a text took.
unsigned long fillPiecesPut();
