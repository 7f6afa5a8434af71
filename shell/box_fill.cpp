// Measured under Wine: set in one go, a box lays out a line in time quadratic
// in its length, because for every visual line it measures the whole rest of
// its paragraph again (100 KB on one line: about 10 s). Appended in pieces, the
// rest to measure is never longer than a piece. Each append costs more where
// the box is drawn after every change, and its own default word breaking
// (ScriptBreak) runs over the whole text after every change; a text with no
// place to break at all (a long token, one letter repeated) sends it down a
// slower path still. Hence: the pieces go into a box hidden from drawing, and
// the boxes get a word-break procedure of their own (word_break.cpp).
#include "box_fill.h"
#include "../engine/memory.h"
#include "../engine/text_encoding.h"
#include "wait_cursor.h"
#include "word_break.h"

#include <algorithm>
#include <cstring>

namespace {

// The bounds of a piece, in UTF-16 units: measuring the rest of a paragraph
// for each line is cheap in a small one, and the fixed cost of an append adds
// up in many.
constexpr std::size_t smallestPiece = 256;
constexpr std::size_t largestPiece = 4096;
// A text with no line longer than this many characters goes in in one set,
// which lays out short lines fastest.
constexpr std::size_t longestQuickLine = 1024;
// While the window's border is dragged, a box follows it only if its text is
// no longer than this: laying out short lines costs in proportion to their
// length, and the drag must go on answering (bench/gui-window measures it).
constexpr std::size_t longestDraggedText = 16 * 1024;

bool filling;
std::size_t forcedPieceSize; // a test's, or 0

// Where the next piece of text ends: about size units on, one more when a
// surrogate pair straddles the mark. Never inside a character, never empty. A
// piece may end between the CR and the LF of a line end: the box reads its
// line ends from the text it holds, so the LF appended after the CR makes the
// one line end (measured under Wine with a piece end at every place of a
// text, by a test of the fill).
std::size_t pieceEnd(const wchar_t* text, std::size_t at, std::size_t length, std::size_t size) {
    std::size_t end = std::min(length, at + size);
    if (end < length && isHighSurrogate(text[end - 1]) && isLowSurrogate(text[end]))
        ++end;
    return end;
}

bool isLineEnd(wchar_t unit) {
    return unit == L'\r' || unit == L'\n';
}

// Whether a line of text, the first one going on from a line of run units
// before it, is longer than a single set lays out quickly; *run is then the
// length of its last line, so far.
bool runsLong(const wchar_t* text, std::size_t length, std::size_t* run) {
    for (std::size_t at = 0; at < length; ++at) {
        *run = isLineEnd(text[at]) ? 0 : *run + 1;
        if (*run > longestQuickLine)
            return true;
    }
    return false;
}

bool hasLongLine(const wchar_t* text, std::size_t length) {
    std::size_t run = 0;
    return runsLong(text, length, &run);
}

// Where the line that unit at stands in ends: at its CR or LF, or at the end.
std::size_t lineEndFrom(const wchar_t* text, std::size_t length, std::size_t at) {
    while (at < length && !isLineEnd(text[at]))
        ++at;
    return at;
}

double millisecondsNow() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) * 1000 / static_cast<double>(frequency.QuadPart);
}

// The size of the next piece. An append costs a fixed part and the layout of
// its lines, each of which measures the rest of the paragraph; how much that
// costs a character depends on the text (a run of digits and signs costs ten
// times a plain word). So the size follows the cost a character as measured:
// on in the same direction while it falls, back the other way when it rises.
struct PieceSizer {
    std::size_t size = 2048;
    bool growing = true;
    double lastCost = 0; // milliseconds a unit, of the piece before

    void measured(std::size_t units, double milliseconds) {
        const double cost = milliseconds / static_cast<double>(units);
        if (lastCost > 0 && cost > lastCost)
            growing = !growing;
        lastCost = cost;
        size = growing ? std::min(size * 2, largestPiece) : std::max(size / 2, smallestPiece);
    }
};

// Not drawn while it fills: this box's own WM_SETREDRAW stops only part of
// its drawing work, so it is also marked hidden, as WM_SETREDRAW does in
// other windows, which spares the rest. Nothing is repainted until the end.
// Returns the style to give back.
LONG hideFromDrawing(HWND box) {
    const LONG style = GetWindowLongW(box, GWL_STYLE);
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    SetWindowLongW(box, GWL_STYLE, style & ~WS_VISIBLE);
    return style;
}

void drawAgain(HWND box, LONG style) {
    SetWindowLongW(box, GWL_STYLE, style);
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(box, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}

// Puts length units of text into the box in pieces from unit at on, the first
// piece in place of the units up to replacedEnd (at least that one, empty for
// no text). Only the last piece can be undone, with undoable set; the others
// leave nothing to undo. False, with nothing changed, when there was no memory
// for a piece.
bool putInPieces(HWND box, std::size_t at, std::size_t replacedEnd, const wchar_t* text,
                 std::size_t length, bool undoable) {
    // Room for a piece, the unit of a straddling pair and the zero.
    auto* piece =
        static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (largestPiece + 2) * sizeof(wchar_t)));
    if (!piece)
        return false;
    PieceSizer sizer;
    std::size_t done = 0;
    do {
        const std::size_t size = forcedPieceSize ? forcedPieceSize : sizer.size;
        const std::size_t end = done < length ? pieceEnd(text, done, length, size) : done;
        std::memcpy(piece, text + done, (end - done) * sizeof(wchar_t));
        piece[end - done] = L'\0';
        const double start = millisecondsNow();
        SendMessageW(box, EM_SETSEL, at + done, done == 0 ? replacedEnd : at + done);
        SendMessageW(box, EM_REPLACESEL, undoable && end == length,
                     reinterpret_cast<LPARAM>(piece));
        if (end > done)
            sizer.measured(end - done, millisecondsNow() - start);
        done = end;
    } while (done < length);
    HeapFree(GetProcessHeap(), 0, piece);
    return true;
}

// A box's text after a replace: current with the units from start to
// lineEnd replaced by total units.
struct Spliced {
    const wchar_t* current;
    std::size_t currentLength, start, lineEnd;
    const wchar_t* units;
    std::size_t total;

    std::size_t length() const { return currentLength - (lineEnd - start) + total; }
    wchar_t operator[](std::size_t at) const {
        return at < start           ? current[at]
               : at < start + total ? units[at - start]
                                    : current[lineEnd + (at - start - total)];
    }
};

// Replaces the character before the caret (at the start, the one after it) by
// itself, which the control can undo. Its own undo then holds a replace that
// changes nothing: its context menu offers Undo, which a paste's own undo
// answers (box_paste.cpp), and an edit typed next is undone alone, as after
// the control's own replace. Of the same length, it lays out only its line.
void leaveUndo(HWND box, const Spliced& text, std::size_t caret) {
    std::size_t from = caret > 0 ? caret - 1 : 0, to = from + 1;
    if (from > 0 && isLowSurrogate(text[from]) && isHighSurrogate(text[from - 1]))
        --from;
    else if (to < text.length() && isHighSurrogate(text[from]) && isLowSurrogate(text[to]))
        ++to;
    const wchar_t same[3] = {text[from], to - from > 1 ? text[from + 1] : L'\0', L'\0'};
    SendMessageW(box, EM_SETSEL, from, to);
    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(same));
}

void fillInPieces(HWND box, const wchar_t* text, std::size_t length) {
    filling = true;
    const LONG style = hideFromDrawing(box);
    SetWindowTextW(box, L"");
    installWordBreak(box);
    const bool put = putInPieces(box, 0, 0, text, length, false);
    // What a single set leaves: the whole text, the caret at its start, the
    // top in view, nothing modified and nothing to undo.
    if (!put || static_cast<std::size_t>(GetWindowTextLengthW(box)) != length)
        SetWindowTextW(box, text);
    SendMessageW(box, EM_SETSEL, 0, 0);
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
    SendMessageW(box, EM_SETMODIFY, FALSE, 0);
    SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
    drawAgain(box, style);
    filling = false;
}

// Appends length units of text to the end of the box in pieces, and whether
// the whole text went in; false also when no room for a piece could be had.
bool appendInPieces(HWND box, const wchar_t* text, std::size_t length) {
    const std::size_t before = static_cast<std::size_t>(GetWindowTextLengthW(box));
    return putInPieces(box, before, before, text, length, false) &&
           static_cast<std::size_t>(GetWindowTextLengthW(box)) == before + length;
}

bool isWhiteSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// What of a text decides how it is laid out again: its longest line and
// word, and whether it holds a TAB.
struct TextShape {
    std::size_t longestLine = 0, longestWord = 0;
    bool tabs = false;
};
TextShape shapeOf(const wchar_t* text, std::size_t length) {
    TextShape shape;
    std::size_t line = 0, word = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const wchar_t c = text[at];
        line = c == L'\r' || c == L'\n' ? 0 : line + 1;
        word = isWhiteSpace(c) ? 0 : word + 1;
        shape.tabs = shape.tabs || c == L'\t';
        shape.longestLine = std::max(shape.longestLine, line);
        shape.longestWord = std::max(shape.longestWord, word);
    }
    return shape;
}

} // namespace

bool fillingBox() {
    return filling;
}

void forceFillPieceSize(std::size_t units) {
    forcedPieceSize = units < largestPiece ? units : largestPiece;
}

// Changing the procedure lays the whole text out again, so it is done on an
// empty box only.
void prepareBoxFill(HWND box) {
    if (GetWindowTextLengthW(box) == 0)
        installWordBreak(box);
}

void fillBox(HWND box, const wchar_t* text, std::size_t length) {
    const WaitCursor waiting;
    if (hasLongLine(text, length))
        fillInPieces(box, text, length);
    else
        SetWindowTextW(box, text);
}

bool replacementHasLongLine(const wchar_t* current, std::size_t currentLength, std::size_t start,
                            std::size_t end, const wchar_t* text, std::size_t length) {
    std::size_t lineStart = start;
    while (lineStart > 0 && !isLineEnd(current[lineStart - 1]))
        --lineStart;
    std::size_t run = 0;
    return runsLong(current + lineStart, start - lineStart, &run) || runsLong(text, length, &run) ||
           runsLong(current + end, lineEndFrom(current, currentLength, end) - end, &run);
}

void replaceInBox(HWND box, const wchar_t* current, std::size_t currentLength, std::size_t start,
                  std::size_t end, const wchar_t* text, std::size_t length) {
    const WaitCursor waiting;
    filling = true;
    // The rest of the line that the replaced units end in goes in again after
    // the text, so that no piece has more of its paragraph after it.
    const std::size_t lineEnd = lineEndFrom(current, currentLength, end);
    const std::size_t total = length + (lineEnd - end);
    const EngineBlock joined{engineAlloc((total + 1) * sizeof(wchar_t))};
    auto* units = static_cast<wchar_t*>(joined.block);
    const LRESULT firstLine = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
    const LONG style = hideFromDrawing(box);
    bool put = false;
    if (units) {
        std::memcpy(units, text, length * sizeof(wchar_t));
        std::memcpy(units + length, current + end, (lineEnd - end) * sizeof(wchar_t));
        units[total] = L'\0';
        // A replace by nothing is one piece, which the control can undo as its
        // own; otherwise see leaveUndo.
        put = putInPieces(box, start, lineEnd, units, total, total == 0);
    }
    if (put && total > 0)
        leaveUndo(box, Spliced{current, currentLength, start, lineEnd, units, total},
                  start + length);
    if (!put) { // no memory to spare: the control's own replace, slow but whole
        SendMessageW(box, EM_SETSEL, start, end);
        SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    }
    // Where a single replace leaves the view: the first line it showed stays
    // the first, unless the caret is out of view; then just far enough for it.
    SendMessageW(box, EM_LINESCROLL, 0,
                 firstLine - SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(box, EM_SETSEL, start + length, start + length);
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
    SendMessageW(box, EM_SETMODIFY, TRUE, 0);
    drawAgain(box, style);
    filling = false;
}

BoxView viewOf(HWND box) {
    BoxView view;
    // The DWORD form: the LRESULT of EM_GETSEL holds only 16 bits of each end.
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&view.selectionStart),
                 reinterpret_cast<LPARAM>(&view.selectionEnd));
    view.topCharacter =
        SendMessageW(box, EM_LINEINDEX, SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    return view;
}

void restoreView(HWND box, const BoxView& view) {
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != view.selectionStart || end != view.selectionEnd)
        SendMessageW(box, EM_SETSEL, view.selectionStart, view.selectionEnd);
    const LRESULT line = SendMessageW(box, EM_LINEFROMCHAR, view.topCharacter, 0);
    const LRESULT first = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
    if (line != first)
        SendMessageW(box, EM_LINESCROLL, 0, line - first);
}

void prepareBoxResize(HWND box, bool dragging, BoxResize* resize) {
    *resize = BoxResize{};
    resize->view = viewOf(box);
    resize->modified = static_cast<BOOL>(SendMessageW(box, EM_GETMODIFY, 0, 0));
    std::size_t length = 0;
    wchar_t* text = boxLetters(box, &length);
    if (!text) {
        // Unread: laid out by the box itself, slowly for a long line, and not
        // once more, which would take as long again.
        resize->way = dragging ? BoxResize::Way::afterTheDrag : BoxResize::Way::byTheBox;
        return;
    }
    const TextShape shape = shapeOf(text, length);
    const bool longLine = shape.longestLine > longestQuickLine;
    if (dragging && (longLine || length > longestDraggedText)) {
        resize->way = BoxResize::Way::afterTheDrag;
        engineFree(text);
        return;
    }
    if (!longLine) {
        resize->longestWord = shape.longestWord;
        resize->tabs = shape.tabs;
        engineFree(text);
        return;
    }
    resize->way = BoxResize::Way::inPieces;
    resize->text = text;
    resize->length = length;
    filling = true;
    resize->style = hideFromDrawing(box);
    SetWindowTextW(box, L"");
}

void boxResized(HWND box) {
    noteBoxWidth(box);
}

void finishBoxResize(HWND box, BoxResize* resize) {
    switch (resize->way) {
    case BoxResize::Way::afterTheDrag:
        return;
    case BoxResize::Way::byTheBox:
        if (resize->tabs || resize->longestWord > static_cast<std::size_t>(boxLineLength(box))) {
            // The same font again: the box lays its text out anew, now with
            // the line length of its new size.
            SendMessageW(box, WM_SETFONT, SendMessageW(box, WM_GETFONT, 0, 0), FALSE);
            InvalidateRect(box, nullptr, TRUE);
        }
        restoreView(box, resize->view);
        return;
    case BoxResize::Way::inPieces:
        break;
    }
    const WaitCursor waiting;
    if (!appendInPieces(box, resize->text, resize->length))
        SetWindowTextW(box, resize->text);
    engineFree(resize->text);
    resize->text = nullptr;
    SendMessageW(box, EM_SETMODIFY, resize->modified, 0);
    // An undo would take out the last piece.
    SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
    restoreView(box, resize->view);
    drawAgain(box, resize->style);
    filling = false;
}

std::size_t boxLettersSize(HWND box) {
    return (static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1) * sizeof(wchar_t);
}

wchar_t* boxLetters(HWND box, std::size_t* length) {
    const std::size_t size = boxLettersSize(box);
    const std::size_t room = size / sizeof(wchar_t);
    auto* text = static_cast<wchar_t*>(engineAlloc(size));
    *length = 0;
    if (!text)
        return nullptr;
    const int got = GetWindowTextW(box, text, static_cast<int>(room));
    *length = got > 0 ? static_cast<std::size_t>(got) : 0;
    text[*length] = L'\0';
    return text;
}
