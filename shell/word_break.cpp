// The boxes' own word breaking. Words are separated by white space, as in the
// classic edit control. A word longer than a line has no place to break, and
// under Wine the box then lays it out by a slow path of its own; offering a
// break inside such a word spares it that, and lets the break fall where a
// form text reads best: after the last "&" that fits, else after the last
// "+" in the line's second half, else at the box's edge, never inside a
// character and never before a combining mark, wherever it falls. The text
// itself is never changed, only where its visual lines end.
//
// Only Wine's wrap requests get such answers: where a call may be a caret
// move, as every call of the documented style may, the answer is the plain
// one. Which style the system calls in is seen once, in a hidden box.
#include "word_break.h"
#include "../engine/text_encoding.h"
#include "box_record.h"
#include "box_words.h"

namespace {

// Whether a word starts at at, 0 < at < count: a letter after white space, or
// a line end. CR CR LF and CR LF are each one word, as is a CR or an LF that
// is not part of one: an LF after a CR belongs to it, and so does a CR between
// a CR and an LF.
bool wordStartsAt(const wchar_t* text, int at, int count) {
    const wchar_t c = text[at];
    if (isBlank(c))
        return false;
    if (c == L'\n')
        return text[at - 1] != L'\r';
    if (c == L'\r')
        return !(text[at - 1] == L'\r' && at + 1 < count && text[at + 1] == L'\n');
    return isWordDelimiter(text[at - 1]);
}

int wordStartBefore(const wchar_t* text, int index, int count) {
    int at = index - 1;
    while (at > 0 && !wordStartsAt(text, at, count))
        --at;
    return at > 0 ? at : 0;
}

int wordStartAfter(const wchar_t* text, int index, int count) {
    int at = index + 1;
    while (at < count && !wordStartsAt(text, at, count))
        ++at;
    return at < count ? at : count;
}

int plainAnswer(const wchar_t* text, int index, int count, int action) {
    switch (action) {
    case WB_ISDELIMITER:
        return index >= 0 && index < count && isWordDelimiter(text[index]);
    case WB_LEFT:
        index = index < 0 ? 0 : index > count ? count : index;
        return wordStartBefore(text, index, count);
    case WB_RIGHT:
        index = index < 0 ? 0 : index > count ? count : index;
        return wordStartAfter(text, index, count);
    default:
        return 0;
    }
}

// A combining mark belongs to the letter before it: no line starts with one.
bool isCombiningMark(wchar_t c) {
    if (c >= 0x0300 && c <= 0x036F)
        return true;
    if (c < 0x0300)
        return false;
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE3, &c, 1, &type) && (type & C3_NONSPACING);
}

// Whether a line may end before text[at]: not inside a surrogate pair, not
// before a combining mark.
bool breaksBetweenCharacters(const wchar_t* text, int at) {
    return !(isLowSurrogate(text[at]) && isHighSurrogate(text[at - 1])) &&
           !isCombiningMark(text[at]);
}

// A TAB reaches the next stop, every eight average character widths from the
// line's start, where no stops are set: GetTabbedTextExtent documents it, and
// Wine's boxes place TABs so too.
constexpr int tabColumns = 8;

// The column after c, which begins at column, in the fixed-pitch font of the
// boxes as Wine draws it: a TAB to the next stop, a control character as
// nothing, the low half of a pair as nothing more than its high half, and
// every other character a column, a combining accent too (measured: Wine
// draws one as wide as a letter). A character of another font may be wider;
// taken too narrow, a text only looks shorter than it is, and the box then
// tries a longer line itself.
int columnAfter(int column, wchar_t c) {
    if (c == L'\t')
        return (column / tabColumns + 1) * tabColumns;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || isLowSurrogate(c))
        return column;
    return column + 1;
}

// Whether the first count units, past their last blanks, are wider than a
// line: measured narrow, so that a visual line never is.
bool widerThanALine(const wchar_t* text, int count, int lineLength) {
    int column = 0;
    for (int at = 0; at < count; ++at) {
        column = columnAfter(column, text[at]);
        if (column > lineLength && !isBlank(text[at])) // blanks may stand past the edge
            return true;
    }
    return false;
}

// How many of the first count units fit in a line.
int unitsThatFit(const wchar_t* text, int count, int lineLength) {
    int column = 0;
    for (int at = 0; at < count; ++at) {
        column = columnAfter(column, text[at]);
        if (column > lineLength)
            return at;
    }
    return count;
}

// The last word start up to last at which a line of text can end, the
// characters before it fitting in a line; 0 when there is none.
int lastFittingWordStart(const wchar_t* text, int last, int lineLength) {
    int column = 0, fitting = 0;
    for (int at = 0; at <= last && column <= lineLength; ++at) {
        if (at > 0 && isBlank(text[at - 1]) && !isBlank(text[at]) &&
            breaksBetweenCharacters(text, at))
            fitting = at;
        column = columnAfter(column, text[at]);
    }
    return fitting;
}

// Where a line that starts with a word longer than it breaks, at most at
// limit: after the last "&" that fits, where a field ends; else after the last
// "+", a space of the form, unless that leaves more than half the line empty
// (a value of escaped letters has words of six characters a letter, and
// lines of a few words each are slower to lay out and no easier to read);
// else at limit itself, moved back to the start of the character it falls
// in. An "&" or "+" with a combining mark on it is passed over, since the
// line after it would start with the mark. 0 when there is none.
int breakInLongWord(const wchar_t* text, int limit, int lineLength) {
    for (int at = limit; at > 0; --at)
        if (text[at - 1] == L'&' && breaksBetweenCharacters(text, at))
            return at;
    for (int at = limit; at > 0 && 2 * at >= lineLength; --at)
        if (text[at - 1] == L'+' && breaksBetweenCharacters(text, at))
            return at;
    int at = limit;
    while (at > 0 && !breaksBetweenCharacters(text, at))
        --at;
    return at;
}

// The last word start before index at which a line may end; 0 when there is
// none. A word may start with a combining mark, after a blank; no line does.
int lineStartBefore(const wchar_t* text, int index, int count) {
    int at = wordStartBefore(text, index, count);
    while (at > 0 && !breaksBetweenCharacters(text, at))
        at = wordStartBefore(text, at, count);
    return at;
}

// Where, left of index, a line that text starts and that has fit units that
// fit ends. The box's guess can lie far past what fits where TABs stand, each
// as wide as several letters (measured: about twenty words), and it then asks
// again for each word back, measuring the part and a font fallback for every
// TAB in it; so the last word start that fits is given at once.
int breakLineBefore(const wchar_t* text, int index, int count, int fit, int lineLength) {
    const int wordStart = lineStartBefore(text, index, count);
    if (wordStart > 0) {
        for (int at = 0; at < index; ++at)
            if (text[at] == L'\t') {
                const int fitting = lastFittingWordStart(text, wordStart, lineLength);
                return fitting > 0 ? fitting : wordStart;
            }
        return wordStart;
    }
    const int limit = fit < index ? fit : index - 1;
    return limit > 0 ? breakInLongWord(text, limit, lineLength) : 0;
}

// A wrap request of Wine's: the box asks where, left of index, the line that
// text starts may end.
//
// Its first guess for a line follows from the width of the whole rest of the
// paragraph (measured: the characters that fit for a rest of thousands, one
// or more past them for a rest of a few lines, one short of them for a rest
// of little more than a line), and it asks again one short of an answer that
// it found too wide. A first request is therefore answered by the line alone,
// whatever the guess: otherwise a line laid out near the end of the text, as
// each piece of a fill ends, ends in another place than when it is laid out
// again with a long rest after it, as after an edit before it; every line
// after it then moves, and the box lays out the whole rest of the paragraph
// again, measuring all of the rest for each line (a 200 KB paste before a
// line of 200 KB of even fields: 22 s). Only a request again, for the line
// last answered and short of that answer, gets a break left of its guess.
int answerWrapRequest(WrapAnswer& last, const wchar_t* text, int index, int count, int lineLength) {
    index = index < 0 ? 0 : index > count ? count : index;
    const int fit = unitsThatFit(text, count, lineLength);
    if (!(text == last.text && count == last.count && index < last.answer)) {
        // Up to the first word start past what fits: blanks may stand past
        // the edge.
        index = fit;
        while (index < count && isBlank(text[index]))
            ++index;
        if (index < count)
            ++index;
    }
    last = {text, count, breakLineBefore(text, index, count, fit, lineLength)};
    return last.answer;
}

BreakCalls breakCalls = BreakCalls::wholeText;
bool breakCallsSeen;

// The boxes' procedures, one for each place of a record, since a call names
// no box.
template <int place> int CALLBACK boxWordBreak(LPWSTR text, int index, int count, int action) {
    BoxRecord& record = boxRecordAt(place);
    return wordBreakAnswer(breakCalls, record.lineLength, record.lastWrap, text, index, count,
                           action);
}
const EDITWORDBREAKPROCW procedures[] = {boxWordBreak<0>, boxWordBreak<1>};
static_assert(sizeof procedures / sizeof procedures[0] == boxRecordCount);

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
    const int characters = (format.right - format.left) / metrics.tmAveCharWidth;
    return characters > 0 ? characters : 1;
}

int probedCount = -1;

int CALLBACK probeWordBreak(LPWSTR, int, int count, int) {
    if (probedCount < 0)
        probedCount = count;
    return 0;
}

} // namespace

int wordBreakAnswer(BreakCalls calls, int lineLength, WrapAnswer& last, const wchar_t* text,
                    int index, int count, int action) {
    if (!text || count <= 0)
        return 0;
    if (calls == BreakCalls::fromLineStart && action == WB_LEFT &&
        widerThanALine(text, count, lineLength))
        return answerWrapRequest(last, text, index, count, lineLength);
    return plainAnswer(text, index, count, action);
}

// A narrow box whose second paragraph wraps: in the whole-text style its first
// call has count the whole length, in Wine's the rest of that paragraph. A
// system that never calls gets the plain answers of the whole-text style.
BreakCalls systemBreakCalls() {
    if (breakCallsSeen)
        return breakCalls;
    breakCallsSeen = true;
    static const wchar_t text[] = L"x\r\nwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww";
    const int length = static_cast<int>(sizeof text / sizeof text[0]) - 1;
    HWND probe = CreateWindowExW(0, L"EDIT", nullptr, WS_POPUP | ES_MULTILINE, 0, 0, 40, 200,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!probe)
        return breakCalls;
    SendMessageW(probe, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(probeWordBreak));
    SetWindowTextW(probe, text);
    DestroyWindow(probe);
    if (probedCount > 0 && probedCount < length)
        breakCalls = BreakCalls::fromLineStart;
    return breakCalls;
}

void installWordBreak(HWND box) {
    systemBreakCalls();
    BoxRecord* record = boxRecordFor(box);
    if (!record) // more boxes than the window has: this one breaks as the control does
        return;
    record->lineLength = lineLengthOf(box);
    const auto procedure = reinterpret_cast<LPARAM>(procedures[placeOfBoxRecord(*record)]);
    if (SendMessageW(box, EM_GETWORDBREAKPROC, 0, 0) != procedure)
        SendMessageW(box, EM_SETWORDBREAKPROC, 0, procedure);
}

void noteBoxWidth(HWND box) {
    if (BoxRecord* record = boxRecordOf(box))
        record->lineLength = lineLengthOf(box);
}

int boxLineLength(HWND box) {
    const BoxRecord* record = boxRecordOf(box);
    return record ? record->lineLength : 80;
}
