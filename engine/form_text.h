// Finds the form text in what the user gave: a whole URL cooks as its query
// (or as its fragment, when that is where the form is), a bare "?query" or
// "#fragment" as what follows the mark, a whole HTTP request as its target's
// query followed by its body, and a multipart/form-data body, bare or a
// request's, as the fields of its parts. Anything else is the form text
// itself. A browser's form encoding escapes ":", "/", "?", "#" and the space,
// so no form text can start with "http://", "?", "#" or a request line; and
// none that a browser sends starts with a line of "--" and a boundary
// followed by a part's "Content-Disposition: form-data" header.
#pragma once

#include "multipart_body.h"
#include "query_parser.h"

#include <cstddef>
#include <cstdint>

// What the listing's last line tells of a body beyond its variables: a
// request's body that was not cooked, named by its Content-Type (the header's
// value with the white space around it trimmed, parameters included), or a
// multipart body that ends before its closing delimiter, whose parts were
// cooked as far as they go. type is null when every body was cooked.
struct UncookedBody {
    const char* type = nullptr;
    std::size_t length = 0;
    bool cutShort = false; // the multipart body has no closing delimiter, once formTextIn has run
};

// A multipart body whose parts give the variables that follow the form
// text's: where it and its boundary stand in the given text, as offsets, so
// that a copy of that text serves as well.
struct MultipartForm {
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t boundaryStart = 0;
    std::size_t boundaryLength = 0; // 0: no multipart body
    bool chunked = false;           // until formTextIn de-chunks it in place
    PartCount counted;              // by formTextIn
};

// Where the form text of a given text is. Mostly it is one stretch of that
// text, which is not copied; a request whose query and body both hold
// variables, or whose body is chunked, needs a text of its own, assembled. A
// multipart body's parts are read from the body itself, after the form text
// (a request's query, or nothing).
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
    MultipartForm multipart;
};

// Finds the form text in the first length bytes of text, which it does not
// change. A text that is recognised ends at its first zero byte, but for a
// multipart body, which runs to the end of the length bytes, zero bytes and
// all; one that is not recognised is the whole stretch, start 0 and length
// bytes, exactly as given.
// Returns false when the assembled text's memory could not be had; wanted then
// holds its size, and nothing is left allocated.
bool findFormText(const char* text, std::size_t length, FormText& form);

// The form text, zero-terminated, that findFormText found in text, a writable
// block with a byte after the form's stretch to spare (the given text's
// terminator will do): the stretch itself, terminated in place, or the
// assembled text. Only the byte after the stretch is written, never the
// bytes of the uncooked body's type; a chunked multipart body is de-chunked
// in place, and the parts of a multipart body are counted (cutShort set).
char* formTextIn(char* text, FormText& form);

// The variables of the form that findFormText found in text, which it takes
// as formTextIn does: those of the form text, its white space removed, then
// those of a multipart body's parts. As decodeandaccomodatedata: null after a
// failure, which it reports, count then left alone.
CgiVar* decodeFoundForm(char* text, FormText& form, int16_t* count);

// For a caller that keeps no list, after formTextIn: the blocks that handing
// a multipart body's parts on takes, had before the first is handed on.
struct PartBlocks {
    PartBlocks() = default;
    PartBlocks(const PartBlocks&) = delete;
    PartBlocks& operator=(const PartBlocks&) = delete;
    ~PartBlocks();

    char* scratch = nullptr; // the names and notes
    char* joined = nullptr;  // a value in two stretches, joined
};

// Gets them; false, having reported it, when memory runs out.
bool startFoundParts(const FormText& form, PartBlocks& blocks);

// Each variable of the parts, handed to take as decodeEachVar hands a form
// text's, but that neither text is zero-terminated (writeStreamedVar takes
// them by their lengths). Asks for no memory; returns false when take stops it.
bool eachFoundPartVar(const char* text, const FormText& form, PartBlocks& blocks, VarTaker take,
                      void* context);
