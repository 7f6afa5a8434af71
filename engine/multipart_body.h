// A multipart/form-data body, as a form with a file input or an API client
// sends it, read as the form it carries: one variable a named part, a text
// part's value its bytes, a file part's value a note of the file's name, type
// and size. The variables go to the list, or to the output, straight from the
// body, so that a body costs no more than its own size again; they read as
// the parser reads the same variables from a form. Nothing in the body is
// trimmed or percent-decoded.
#pragma once

#include "text_span.h"

#include <cstddef>

// The boundary that a Content-Type value names when its media type is
// multipart/form-data in any case: its boundary parameter, quoted or a token,
// wherever it stands among the parameters. Null begin for another type, and
// when the parameter is missing or empty.
Span multipartBoundary(Span contentType);

// Whether text is a bare multipart body: its first line is "--BOUNDARY",
// BOUNDARY 1 to 70 bytes of which none is white space, ending in CR LF or LF,
// and the first Content-Disposition among its first part's headers is
// form-data. Sets boundary when it is.
bool isBareMultipartBody(Span text, Span* boundary);

// One variable that a named form-data part gives, as the parser gives the
// piece "NAME=VALUE" of a form: NAME with the three escapes that browsers
// write undone, VALUE a text part's bytes or a file part's note; all of it up
// to its first zero byte, split at its first "=". The value comes in two
// stretches, head then tail: head what the part's headers give (the rest of
// a name that holds "=", a file's note), tail a text part's content, in the
// body itself, never copied. Neither is zero-terminated.
struct PartVar {
    Span name;
    Span head;
    Span tail;
};

// What a walk over the parts finds before handing any of them on.
struct PartCount {
    std::size_t vars = 0;    // named form-data parts
    std::size_t scratch = 0; // the most bytes one part's name and note take
    std::size_t joined = 0;  // the most bytes of a value whose head and tail both hold some
    bool closed = false;     // the closing delimiter was found
};

// The parts of body that boundary parts, counted. The first delimiter may
// also stand at the body's very start; without a closing one, the last part
// runs to the body's end.
PartCount countMultipartVars(Span body, Span boundary);

// Receives each part's variable; returning false stops the walk.
using PartTaker = bool (*)(void* context, const PartVar& part);

// Hands the variable of each named form-data part to take, in order, its
// name and head built in scratch, a block of counted.scratch bytes from
// countMultipartVars. Returns false when take stops it.
bool eachMultipartVar(Span body, Span boundary, char* scratch, PartTaker take, void* context);
