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
#include "../engine/text_encoding.h"
#include "box_words.h"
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

int filling;                 // fills, replaces and resizes under way
std::size_t forcedPieceSize; // a test's, or 0
unsigned long piecesPut;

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

bool hasLongLine(const wchar_t* text, std::size_t length) {
    std::size_t run = 0;
    return runsLong(text, length, &run);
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

void fillInPieces(HWND box, const wchar_t* text, std::size_t length) {
    startFilling();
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
    endFilling();
}

} // namespace

bool fillingBox() {
    return filling > 0;
}

void startFilling() {
    ++filling;
}

void endFilling() {
    if (filling > 0)
        --filling;
}

bool runsLong(const wchar_t* text, std::size_t length, std::size_t* run) {
    for (std::size_t at = 0; at < length; ++at) {
        *run = isLineEnd(text[at]) ? 0 : *run + 1;
        if (*run > longestQuickLine)
            return true;
    }
    return false;
}

std::size_t lineEndFrom(const wchar_t* text, std::size_t length, std::size_t at) {
    while (at < length && !isLineEnd(text[at]))
        ++at;
    return at;
}

// Not drawn while it fills: this box's own WM_SETREDRAW stops only part of
// its drawing work, so it is also marked hidden, as WM_SETREDRAW does in
// other windows, which spares the rest. Nothing is repainted until the end.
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
        ++piecesPut;
        if (end > done)
            sizer.measured(end - done, millisecondsNow() - start);
        done = end;
    } while (done < length);
    HeapFree(GetProcessHeap(), 0, piece);
    return true;
}

bool appendInPieces(HWND box, const wchar_t* text, std::size_t length) {
    const std::size_t before = static_cast<std::size_t>(GetWindowTextLengthW(box));
    return putInPieces(box, before, before, text, length, false) &&
           static_cast<std::size_t>(GetWindowTextLengthW(box)) == before + length;
}

void forceFillPieceSize(std::size_t units) {
    forcedPieceSize = units < largestPiece ? units : largestPiece;
}

unsigned long fillPiecesPut() {
    return piecesPut;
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
