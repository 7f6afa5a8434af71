// What the window's boxes take for a blank, a line end and a word, in the
// piece-wise fill and in their word breaking alike: words are separated by
// white space, as in the classic edit control.
#pragma once

#include <cstddef>

inline bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

inline bool isLineEnd(wchar_t c) {
    return c == L'\r' || c == L'\n';
}

// What separates two words: a blank or a line end.
inline bool isWordDelimiter(wchar_t c) {
    return isBlank(c) || isLineEnd(c);
}

// What of a text decides how a box lays it out again: its longest line and
// word, and whether it holds a TAB.
struct TextShape {
    std::size_t longestLine = 0, longestWord = 0;
    bool tabs = false;
};
TextShape shapeOf(const wchar_t* text, std::size_t length);
