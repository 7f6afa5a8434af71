// One record for each of the window's edit boxes: what the window keeps about
// a box beyond what the control holds itself.
#pragma once

#include "../engine/text_encoding.h"
#include "word_break.h"

#include <windows.h>

#include <cstddef>

// The undo of a box's latest paste that went in through the piece-wise fill:
// the box holds length units at unit at that an undo replaces by back
// (backLength units, a zero after them, engineAlloc).
struct PasteUndo {
    bool undoable = false;
    std::size_t at = 0, length = 0;
    wchar_t* back = nullptr;
    std::size_t backLength = 0;
};

struct BoxRecord {
    HWND box = nullptr;
    // The encoding its text came in, which it is read back in (box_encoding.cpp).
    TextEncoding encoding = TextEncoding::codePage;
    // How many characters a line of it holds, as last measured (word_break.cpp).
    int lineLength = 80;
    // The wrap request its word-break procedure answered last (word_break.cpp).
    WrapAnswer lastWrap;
    // The control's own procedure, under the window's that takes long pastes
    // (box_paste.cpp); null while the box is not subclassed.
    WNDPROC control = nullptr;
    PasteUndo pasteUndo;
    // While its text is taken out and put back as it was, as a resize does:
    // what the box held, its paste's undo among it, still stands.
    bool puttingBack = false;
};

// The window has two boxes, and each has a word-break procedure of its own,
// which finds its record by its place.
constexpr int boxRecordCount = 2;

// The box's record, or null for a box that has none.
BoxRecord* boxRecordOf(HWND box);
// The box's record, made when it has none, in the place of one whose box is
// gone; null when every place holds a box that still stands (more boxes than
// the window has): that box then goes without.
BoxRecord* boxRecordFor(HWND box);
// The record in the given place (0 to boxRecordCount - 1), and a record's place.
BoxRecord& boxRecordAt(int place);
int placeOfBoxRecord(const BoxRecord& record);
// Frees what a paste's undo holds; nothing is left to undo.
void forgetUndo(PasteUndo& undo);
// For a box that is being destroyed: its record is given up, its paste's undo
// freed.
void releaseBoxRecord(HWND box);
