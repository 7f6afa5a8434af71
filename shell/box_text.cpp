// Putting a whole text into one of the window's word-wrapping edit boxes.
//
// Measured under Wine: set in one go, a box lays out a line in time quadratic
// in its length, because for every visual line it measures the whole rest of
// its paragraph again (100 KB on one line: about 10 s). Appended in pieces, the
// rest to measure is never longer than a piece. Each append costs more where
// the box is drawn after every change, and its own default word breaking
// (ScriptBreak) runs over the whole text after every change; a text with no
// place to break at all (a long token, one letter repeated) sends it down a
// slower path still. Hence: the pieces go into a box hidden from drawing, and
// the boxes get a word-break procedure of their own that offers a break at the
// box's width inside a word longer than a line.
#include "shell.h"

#include <algorithm>
#include <cstring>

namespace {

// The bounds of a piece: measuring the rest of a paragraph for each line is
// cheap in a small one, and the fixed cost of an append adds up in many.
constexpr std::size_t smallestPiece = 256;
constexpr std::size_t largestPiece = 4096;
// A text with no line longer than this goes in in one set, which lays out
// short lines fastest.
constexpr std::size_t longestQuickLine = 1024;

bool filling;

// How many characters a line of the boxes holds: both are of one size and use
// one fixed-pitch font, so the width in characters is exact.
int lineLength = 80;

template <typename Char> bool isSpace(Char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A TAB reaches the next stop, every eight average character widths from the
// line's start, where no stops are set: GetTabbedTextExtent documents it, and
// Wine's boxes place TABs so too.
constexpr int tabColumns = 8;

// The column after c, which begins at column: the font is of fixed pitch. A
// character other than a TAB and printable ASCII counts as none: its width
// is not known here (a control character, a combining mark, one that another
// font draws), and taking it too narrow only lets the box try a longer line.
template <typename Char> int columnAfter(int column, Char c) {
    if (c == '\t')
        return (column / tabColumns + 1) * tabColumns;
    return c >= 0x20 && c < 0x7f ? column + 1 : column;
}

// The last start of a word up to last at which a line of text could end: the
// characters before it fit in a line. 0 when none does.
template <typename Char> int lastFittingBreak(const Char* text, int last) {
    int column = 0, fitting = 0;
    for (int at = 0; at <= last && column <= lineLength; ++at) {
        if (at > 0 && isSpace(text[at - 1]) && !isSpace(text[at]))
            fitting = at;
        column = columnAfter(column, text[at]);
    }
    return fitting;
}

// Words are separated by white space, as in the classic edit control. The box
// asks WB_LEFT for a line break with count the rest of the paragraph, longer
// than a line, and index a guess of how much of it fits; a word moves with
// count the length of one visual line. For a line break the box measures the
// part before the word start that it gets and, while that is too wide, asks
// again for the word before. Its guess comes from the width of the whole rest;
// where TABs stand, Wine's lies about twenty words too far (measured), and
// each word back costs a measure of the part. So the answer is never past the
// last word start at which the line can end, counted in columns; within one
// visual line, as for a word move, every word start is such a one. Inside a
// word longer than a line a break is offered at the box's width. The box
// checks that the part fits, and so the text itself is never changed, only
// where its visual lines end.
template <typename Char> int breakWords(const Char* text, int index, int count, int action) {
    switch (action) {
    case WB_ISDELIMITER:
        return index >= 0 && index < count && isSpace(text[index]);
    case WB_LEFT: {
        int start = index > 0 ? index - 1 : 0;
        while (start > 0 && isSpace(text[start]))
            --start;
        while (start > 0 && !isSpace(text[start - 1]))
            --start;
        if (start > 0) {
            const int fitting = lastFittingBreak(text, start);
            if (fitting > 0)
                start = fitting;
        }
        if (start == 0 && count > lineLength && index > 0)
            return std::min(index, lineLength);
        return start;
    }
    case WB_RIGHT: {
        int end = index;
        while (end < count && !isSpace(text[end]))
            ++end;
        while (end < count && isSpace(text[end]))
            ++end;
        return end;
    }
    default:
        return 0;
    }
}

// A box of a Unicode window hands the procedure its text as UTF-16, one of an
// ANSI window as bytes (Wine's comctl32 6 boxes are Unicode, user32's follow
// the window).
int CALLBACK breakWideWords(LPWSTR text, int index, int count, int action) {
    return breakWords(text, index, count, action);
}

int CALLBACK breakByteWords(LPSTR text, int index, int count, int action) {
    return breakWords(text, index, count, action);
}

LPARAM breakProcedureFor(HWND box) {
    return IsWindowUnicode(box) ? reinterpret_cast<LPARAM>(breakWideWords)
                                : reinterpret_cast<LPARAM>(breakByteWords);
}

int lineLengthOf(HWND box) {
    RECT format{};
    SendMessageA(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    HDC dc = GetDC(box);
    if (!dc)
        return lineLength;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics{};
    const bool measured = GetTextMetricsA(dc, &metrics) && metrics.tmAveCharWidth > 0;
    if (old)
        SelectObject(dc, old);
    ReleaseDC(box, dc);
    if (!measured || format.right <= format.left)
        return lineLength;
    return std::max(1, static_cast<int>((format.right - format.left) / metrics.tmAveCharWidth));
}

// Changing the procedure lays the whole text out again, so it is done on an
// empty box only.
void installBreakProcedure(HWND box) {
    if (SendMessageA(box, EM_GETWORDBREAKPROC, 0, 0) == breakProcedureFor(box))
        return;
    lineLength = lineLengthOf(box);
    SendMessageA(box, EM_SETWORDBREAKPROC, 0, breakProcedureFor(box));
}

// Where the next piece of text ends: about size bytes on (one more when a
// character of a multi-byte code page straddles the mark, never inside one),
// and never between the CR and LF of a line end.
const char* pieceEnd(const char* text, std::size_t size) {
    const char* end = text;
    while (*end && static_cast<std::size_t>(end - text) < size) {
        const char* next = CharNextA(end);
        if (next == end)
            break;
        end = next;
    }
    if (*end == '\n' && end - 1 > text && end[-1] == '\r')
        --end;
    return end;
}

// Whether a line of text is longer than a single set lays out quickly.
bool hasLongLine(const char* text) {
    std::size_t run = 0;
    for (const char* at = text; *at; ++at) {
        run = *at == '\r' || *at == '\n' ? 0 : run + 1;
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
// costs a byte depends on the text (a run of digits and signs costs ten times
// a plain word). So the size follows the cost a byte as measured: on in the
// same direction while it falls, back the other way when it rises.
struct PieceSizer {
    std::size_t size = 2048;
    bool growing = true;
    double lastCost = 0; // milliseconds a byte, of the piece before

    void measured(std::size_t bytes, double milliseconds) {
        const double cost = milliseconds / static_cast<double>(bytes);
        if (lastCost > 0 && cost > lastCost)
            growing = !growing;
        lastCost = cost;
        size = growing ? std::min(size * 2, largestPiece) : std::max(size / 2, smallestPiece);
    }
};

} // namespace

bool fillingBox() {
    return filling;
}

void prepareBox(HWND box) {
    if (GetWindowTextLengthA(box) == 0)
        installBreakProcedure(box);
}

void setBoxText(HWND box, const char* text) {
    if (!hasLongLine(text)) {
        SetWindowTextA(box, text);
        return;
    }
    filling = true;
    // Not drawn while it fills: this box's own WM_SETREDRAW stops only part of
    // its drawing work, so it is also marked hidden, as WM_SETREDRAW does in
    // other windows, which spares the rest. Nothing is repainted until the end.
    const LONG style = GetWindowLongA(box, GWL_STYLE);
    SendMessageA(box, WM_SETREDRAW, FALSE, 0);
    SetWindowLongA(box, GWL_STYLE, style & ~WS_VISIBLE);
    SetWindowTextA(box, "");
    installBreakProcedure(box);
    char* piece = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, largestPiece + 2));
    PieceSizer sizer;
    const char* at = text;
    while (piece && *at) {
        const char* end = pieceEnd(at, sizer.size);
        const std::size_t length = static_cast<std::size_t>(end - at);
        std::memcpy(piece, at, length);
        piece[length] = '\0';
        const double start = millisecondsNow();
        SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        SendMessageA(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece));
        sizer.measured(length, millisecondsNow() - start);
        at = end;
    }
    if (piece)
        HeapFree(GetProcessHeap(), 0, piece);
    // What a single set leaves: the whole text, the caret at its start, the
    // top in view, nothing modified and nothing to undo.
    if (!piece || static_cast<std::size_t>(GetWindowTextLengthA(box)) != std::strlen(text))
        SetWindowTextA(box, text);
    SendMessageA(box, EM_SETSEL, 0, 0);
    SendMessageA(box, EM_SCROLLCARET, 0, 0);
    SendMessageA(box, EM_SETMODIFY, FALSE, 0);
    SendMessageA(box, EM_EMPTYUNDOBUFFER, 0, 0);
    SetWindowLongA(box, GWL_STYLE, style);
    SendMessageA(box, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(box, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
    filling = false;
}
