// A multipart/form-data body, as a form with a file input or an API client
// sends it, read as the form it carries: one variable a named part, a text
// part's value its bytes, a file part's value a note of the file's name, type
// and size. The variables are written as form text that the parser decodes
// back into exactly those bytes, so the window and sorvane-cook list them as
// any form's. Nothing in the body is trimmed or percent-decoded.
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

// The most bytes that the form text of a body of size bytes can take, its
// terminator not counted: no byte gives more than three. The largest size_t
// when that many cannot be counted.
std::size_t multipartFormLimit(std::size_t size);

// Writes the form text of the parts of body that boundary parts at out, one
// "name=value" piece a part that has form-data with a name, joined on with an
// "&" unless out stands at start or right after one, and moves out past it.
// The first delimiter may also stand at the body's very start. Returns false
// when the body ends before its closing delimiter: the last part then runs to
// the body's end.
bool appendMultipartForm(char*& out, const char* start, Span body, Span boundary);
