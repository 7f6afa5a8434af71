// Stretches of a given text and the few byte tests that reading headers and
// lines of it needs. Nothing here copies or changes the text.
#pragma once

#include "white_space.h"

#include <cstddef>
#include <cstring>

// A stretch of the given text, from begin up to end.
struct Span {
    const char* begin = nullptr;
    const char* end = nullptr;

    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

inline char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether the span starts with word (lower case), in any case.
inline bool startsWithAnyCase(Span span, const char* word) {
    const std::size_t size = std::strlen(word);
    if (span.size() < size)
        return false;
    for (std::size_t i = 0; i < size; ++i)
        if (lowerCase(span.begin[i]) != word[i])
            return false;
    return true;
}

inline bool equalsAnyCase(Span span, const char* word) {
    return span.size() == std::strlen(word) && startsWithAnyCase(span, word);
}

// The first wanted byte of the span, or its end.
inline const char* find(Span span, char wanted) {
    if (span.begin >= span.end) // also keeps the bound within an object's size, for the compiler
        return span.end;
    const void* at = std::memchr(span.begin, wanted, span.size());
    return at ? static_cast<const char*>(at) : span.end;
}

// Header values and media types are trimmed of the white space around them.
inline Span trimmed(Span span) {
    while (span.begin < span.end && isWhiteSpace(*span.begin))
        ++span.begin;
    while (span.end > span.begin && isWhiteSpace(span.end[-1]))
        --span.end;
    return span;
}

inline bool holdsOnlyWhiteSpace(Span span) {
    for (const char* at = span.begin; at < span.end; ++at)
        if (!isWhiteSpace(*at))
            return false;
    return true;
}

// The end of the line that starts at at (its line feed, or the text's end,
// less a carriage return before either), and where the next one starts.
inline const char* lineEnd(Span text, const char* at, const char** next) {
    const char* feed = find(Span{at, text.end}, '\n');
    *next = feed == text.end ? feed : feed + 1;
    return feed > at && feed[-1] == '\r' ? feed - 1 : feed;
}
