// Finds the form text in what the user gave: a whole URL cooks as its query
// (or as its fragment, when that is where the form is), a bare "?query" or
// "#fragment" as what follows the mark, and a whole HTTP request as its
// target's query followed by its body. Anything else is the form text itself.
// A browser's form encoding escapes ":", "/", "?", "#" and the space, so no form
// text can start with "http://", "?", "#" or a request line.
#pragma once

#include <cstddef>

// A request's body that was not cooked, named in the listing by its
// Content-Type: the header's value with the white space around it trimmed,
// parameters included. type is null when every body was cooked.
struct UncookedBody {
    const char* type = nullptr;
    std::size_t length = 0;
};

// Where the form text of a given text is. Mostly it is one stretch of that
// text, which is not copied; a request whose query and body both hold
// variables, or whose body is chunked, needs a text of its own, assembled.
struct FormText {
    FormText() = default;
    FormText(const FormText&) = delete;
    FormText& operator=(const FormText&) = delete;
    ~FormText();

    std::size_t start = 0;     // the stretch of the given text, when assembled is null
    std::size_t length = 0;    // the form text's length, in either case
    char* assembled = nullptr; // engineAlloc, zero-terminated
    std::size_t wanted = 0;    // after a failure: the bytes that could not be had
    UncookedBody uncooked;     // points into the given text
};

// Finds the form text in the first length bytes of text, which it does not
// change. A text that is recognised ends at its first zero byte; one that is
// not is the whole stretch, start 0 and length bytes, exactly as given.
// Returns false when the assembled text's memory could not be had; wanted then
// holds its size, and nothing is left allocated.
bool findFormText(const char* text, std::size_t length, FormText& form);

// The form text, zero-terminated, that findFormText found in text, a writable
// block with a byte after the form's stretch to spare (the given text's
// terminator will do): the stretch itself, terminated in place, or the
// assembled text. Only the byte after the stretch is written, never the
// bytes of the uncooked body's type.
char* formTextIn(char* text, FormText& form);
