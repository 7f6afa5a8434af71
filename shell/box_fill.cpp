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

bool filling;

int lineLengthOf(HWND box) {
    RECT format{};
    SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    HDC dc = GetDC(box);
    if (!dc)
        return 80;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(dc, &metrics) && metrics.tmAveCharWidth > 0;
    if (old)
        SelectObject(dc, old);
    ReleaseDC(box, dc);
    if (!measured || format.right <= format.left)
        return 80;
    return std::max(1, static_cast<int>((format.right - format.left) / metrics.tmAveCharWidth));
}

// Changing the procedure lays the whole text out again, so it is done on an
// empty box only.
void installBreakProcedure(HWND box) {
    const auto procedure = reinterpret_cast<LPARAM>(EditWordBreakProcW);
    if (SendMessageW(box, EM_GETWORDBREAKPROC, 0, 0) == procedure)
        return;
    setWordBreakLineLength(lineLengthOf(box));
    SendMessageW(box, EM_SETWORDBREAKPROC, 0, procedure);
}

// Where the next piece of text ends: about size units on, one more when a
// surrogate pair straddles the mark, one fewer when the mark falls between the
// CR and LF of a line end. Never inside a character, never empty.
std::size_t pieceEnd(const wchar_t* text, std::size_t at, std::size_t length, std::size_t size) {
    std::size_t end = std::min(length, at + size);
    if (end < length && isHighSurrogate(text[end - 1]) && isLowSurrogate(text[end]))
        ++end;
    if (end < length && end - at > 1 && text[end - 1] == L'\r' && text[end] == L'\n')
        --end;
    return end;
}

// Whether a line of text is longer than a single set lays out quickly.
bool hasLongLine(const wchar_t* text, std::size_t length) {
    std::size_t run = 0;
    for (std::size_t at = 0; at < length; ++at) {
        run = text[at] == L'\r' || text[at] == L'\n' ? 0 : run + 1;
        if (run > longestQuickLine)
            return true;
    }
    return false;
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

// Not drawn while it changes: this box's own WM_SETREDRAW stops only part of
// its drawing work, so it is also marked hidden, as WM_SETREDRAW does in other
// windows, which spares the rest. Nothing is repainted until showAgain.
LONG hideFromDrawing(HWND box) {
    const LONG style = GetWindowLongW(box, GWL_STYLE);
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    SetWindowLongW(box, GWL_STYLE, style & ~WS_VISIBLE);
    return style;
}

void showAgain(HWND box, LONG style) {
    SetWindowLongW(box, GWL_STYLE, style);
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(box, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}

// Appends length units of text to the end of the box in pieces, and whether
// the whole text went in; false also when no room for a piece could be had.
bool appendInPieces(HWND box, const wchar_t* text, std::size_t length) {
    const std::size_t before = static_cast<std::size_t>(GetWindowTextLengthW(box));
    // Room for a piece, the unit of a straddling pair and the zero.
    auto* piece =
        static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (largestPiece + 2) * sizeof(wchar_t)));
    if (!piece)
        return false;
    PieceSizer sizer;
    std::size_t at = 0;
    while (at < length) {
        const std::size_t end = pieceEnd(text, at, length, sizer.size);
        std::memcpy(piece, text + at, (end - at) * sizeof(wchar_t));
        piece[end - at] = L'\0';
        const double start = millisecondsNow();
        SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece));
        sizer.measured(end - at, millisecondsNow() - start);
        at = end;
    }
    HeapFree(GetProcessHeap(), 0, piece);
    return static_cast<std::size_t>(GetWindowTextLengthW(box)) == before + length;
}

void fillInPieces(HWND box, const wchar_t* text, std::size_t length) {
    filling = true;
    const LONG style = hideFromDrawing(box);
    SetWindowTextW(box, L"");
    installBreakProcedure(box);
    if (!appendInPieces(box, text, length))
        SetWindowTextW(box, text);
    // What a single set leaves: the whole text, the caret at its start, the
    // top in view, nothing modified and nothing to undo.
    SendMessageW(box, EM_SETSEL, 0, 0);
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
    SendMessageW(box, EM_SETMODIFY, FALSE, 0);
    SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
    showAgain(box, style);
    filling = false;
}

} // namespace

bool fillingBox() {
    return filling;
}

void prepareBoxFill(HWND box) {
    if (GetWindowTextLengthW(box) == 0)
        installBreakProcedure(box);
}

void fillBox(HWND box, const wchar_t* text, std::size_t length) {
    if (hasLongLine(text, length))
        fillInPieces(box, text, length);
    else
        SetWindowTextW(box, text);
}
