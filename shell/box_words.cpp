/*
 * Measures a text in one pass with two running counts, zeroed by different separators, keeping
 * their peaks.
 */
#include "box_words.h"

#include <algorithm>

TextShape shapeOf(const wchar_t* text, std::size_t length) {
    TextShape shape;
    std::size_t line = 0, word = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const wchar_t c = text[at];
        line = isLineEnd(c) ? 0 : line + 1;
        // A blank ends the word but not the line: "ab cd" gives longestLine 5, longestWord 2.
        word = isWordDelimiter(c) ? 0 : word + 1;
        shape.tabs = shape.tabs || c == L'\t';
        shape.longestLine = std::max(shape.longestLine, line);
        shape.longestWord = std::max(shape.longestWord, word);
    }
    return shape;
}
