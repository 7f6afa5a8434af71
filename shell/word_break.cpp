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

// A TAB reaches the next stop, every eight average character widths from the
// line's start, where no stops are set: GetTabbedTextExtent documents it, and
// Wine's boxes place TABs so too.
constexpr int tabColumns = 8;

// The column after c, which begins at column: the font is of fixed pitch. A
// character other than a TAB and printable ASCII counts as none: its width is
// not known here (a control character, a combining mark, one that another font
// draws), and taking it too narrow only lets the box try a longer line.
int columnAfter(int column, wchar_t c) {
    if (c == L'	')
        return (column / tabColumns + 1) * tabColumns;
    return c >= 0x20 && c < 0x7f ? column + 1 : column;
}

// Whether a wrap request in a line of TABs is asked: Wine guesses where the
// line ends from the average width of the rest, and with TABs, each as wide as
// several letters, its guess lies about twenty words too far (measured); it
// then asks again for each word back, and every try measures the part, with a
// font fallback for every TAB in it. Only a left break in text longer than a
// line whose part before index holds a TAB and no line break, and is wider
// than a line, is taken for one. (In the whole-text style a word move from
// past the first visual line of a text that starts with such a paragraph
// looks the same, and stops at that line's last word instead.)
bool tabbedWrapRequest(const wchar_t* text, int index, int count) {
    if (count <= lineLength)
        return false;
    bool tab = false;
    int column = 0;
    for (int at = 0; at < index; ++at) {
        if (text[at] == L'\r' || text[at] == L'\n')
            return false;
        tab = tab || text[at] == L'\t';
        column = columnAfter(column, text[at]);
    }
    return tab && column > lineLength;
}

// The last word start up to last at which a line of text can end, the
// characters before it fitting in a line; 0 when there is none.
int lastFittingBreak(const wchar_t* text, int last) {
    int column = 0, fitting = 0;
    for (int at = 0; at <= last && column <= lineLength; ++at) {
        if (at > 0 && isSpace(text[at - 1]) && !isSpace(text[at]))
            fitting = at;
        column = columnAfter(column, text[at]);
    }
    return fitting;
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
        if (tabbedWrapRequest(text, index, count)) {
            // Straight to the last start that fits: one measure, not twenty.
            const int fitting = lastFittingBreak(text, wordStartBefore(text, index));
            if (fitting > 0)
                return fitting;
        }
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
