// The boxes' own word breaking. Words are separated by white space, as in the
// classic edit control. A word longer than a line has no place to break, and
// under Wine the box then lays it out by a slow path of its own; offering a
// break at the box's width inside such a word spares it that. The text itself
// is never changed, only where its visual lines end.
//
// The documented contract passes no flag that tells a wrap request from a word
// move, and the two edit controls call in two styles:
// - Wine passes every request the text from the start of a line: a wrap
//   request with count the rest of the paragraph and index just past what
//   fits the box's width (measured: lineLength + 1 on the first try), a word
//   move or a double click with count the length of one visual line;
// - the documentation gives the procedure the whole text and its full
//   length, index anywhere in it.
// So a wrap request is told by the call alone: a left break asked for in text
// longer than a line, at an index past one line's width but within two, with
// no white space before it. A Wine word move never has count longer than a
// line without white space before index; in the whole-text style the only
// such calls come from a caret in the second visual line of a first word
// longer than a line, and the answer, the width, is that visual line's start.
#include "word_break.h"

namespace {

int lineLength = 80;

bool isSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

bool looksLikeWrapRequest(const wchar_t* text, int index, int count) {
    if (count <= lineLength || index <= lineLength || index > 2 * lineLength)
        return false;
    for (int at = 0; at < index; ++at)
        if (isSpace(text[at]))
            return false;
    return true;
}

int wordStartBefore(const wchar_t* text, int index) {
    int start = index > 0 ? index - 1 : 0;
    while (start > 0 && isSpace(text[start]))
        --start;
    while (start > 0 && !isSpace(text[start - 1]))
        --start;
    return start;
}

int nextWordStart(const wchar_t* text, int index, int count) {
    int end = index;
    while (end < count && !isSpace(text[end]))
        ++end;
    while (end < count && isSpace(text[end]))
        ++end;
    return end;
}

} // namespace

int CALLBACK EditWordBreakProcW(LPWSTR text, int index, int count, int action) {
    if (!text || count <= 0)
        return 0;
    switch (action) {
    case WB_ISDELIMITER:
        return index >= 0 && index < count && isSpace(text[index]);
    case WB_LEFT:
        index = index < 0 ? 0 : index > count ? count : index;
        if (looksLikeWrapRequest(text, index, count))
            return lineLength;
        return wordStartBefore(text, index);
    case WB_RIGHT:
        index = index < 0 ? 0 : index > count ? count : index;
        return nextWordStart(text, index, count);
    default:
        return 0;
    }
}

void setWordBreakLineLength(int characters) {
    lineLength = characters > 0 ? characters : 1;
}
