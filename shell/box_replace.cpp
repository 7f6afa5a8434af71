#include "box_replace.h"
#include "../engine/memory.h"
#include "../engine/text_encoding.h"
#include "box_fill.h"
#include "box_words.h"
#include "wait_cursor.h"

#include <cstring>

namespace {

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

template <class Text> void replaceByItself(HWND box, const Text& text, std::size_t caret) {
    std::size_t from = caret > 0 ? caret - 1 : 0, to = from + 1;
    if (from > 0 && isLowSurrogate(text[from]) && isHighSurrogate(text[from - 1]))
        --from;
    else if (to < text.length() && isHighSurrogate(text[from]) && isLowSurrogate(text[to]))
        ++to;
    const wchar_t same[3] = {text[from], to - from > 1 ? text[from + 1] : L'\0', L'\0'};
    SendMessageW(box, EM_SETSEL, from, to);
    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(same));
}

} // namespace

void replaceCharacterByItself(HWND box, const wchar_t* text, std::size_t length,
                              std::size_t caret) {
    if (length > 0)
        replaceByItself(box, Spliced{text, length, 0, 0, nullptr, 0}, caret);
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
    startFilling();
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
        // own; otherwise see replaceCharacterByItself.
        put = putInPieces(box, start, lineEnd, units, total, total == 0);
    }
    if (put && total > 0)
        replaceByItself(box, Spliced{current, currentLength, start, lineEnd, units, total},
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
    endFilling();
}
