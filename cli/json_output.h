// The variables as JSON (RFC 8259): one array, one object a line, in list
// order, duplicates kept:
//   [
//   {"name": "a", "value": "1"},
//   {"name": "b", "value": "x\ny"}
//   ]
#pragma once

#include "../engine/block_writer.h"

#include <cstddef>

// The JSON string of bytes, quotes included. Bytes that are not UTF-8 are
// kept out of it: each ill-formed sequence (the maximal subpart that the
// Unicode standard recommends replacing, as Python's errors="replace" does)
// becomes U+FFFD. Returns false when it replaced any.
bool writeJsonString(BlockWriter& out, const char* bytes, std::size_t length);

// Bytes as base64 (RFC 4648, with padding), quotes included.
void writeBase64String(BlockWriter& out, const char* bytes, std::size_t length);

// An object's parts. The first object of the array follows its "[" on a line
// of its own; every later one follows a comma and a line break.
void writeJsonObjectStart(BlockWriter& out, bool first);
// The member key (the object's first when first is set) with the text's
// string; for a text that is not UTF-8, also a member key_bytes beside it
// with its raw bytes.
void writeJsonTextMember(BlockWriter& out, const char* key, bool first, const char* bytes,
                         std::size_t length);
void writeJsonObjectEnd(BlockWriter& out);

// The object of one variable: its name and value members, and with inside
// the "inside" member of what its value holds.
void writeJsonVar(BlockWriter& out, bool first, const char* name, std::size_t nameLength,
                  const char* value, std::size_t valueLength, bool inside);

// The array's opening and end; between them the objects of the variables and
// last those of the notes on a body, {"note": "..."}, whose text is the
// prefix, plain ASCII, followed by length bytes of text (a body's type).
// empty: no object at all.
void writeJsonStart(BlockWriter& out);
void writeJsonNote(BlockWriter& out, bool first, const char* prefix, const char* text,
                   std::size_t length);
void writeJsonEnd(BlockWriter& out, bool empty);
