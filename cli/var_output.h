// What the tool writes of the variables, a variable at a time as they are
// decoded: the listing, the TAB-delimited record, JSON, a line a variable, or
// the values of one name.
#pragma once

#include "../engine/block_writer.h"
#include "../engine/form_text.h"
#include "../engine/query_parser.h"

#include <cstddef>

enum class OutputKind {
    listing, // "name:  value", long values wrapped
    tab,     // the values, a TAB between two
    json,    // an array of {"name": ..., "value": ...}
    lines,   // "name:  value" a line, line breaks, TABs and backslashes escaped
    get,     // the raw values of the variables of one name
};

struct OutputFormat {
    OutputKind kind = OutputKind::listing;
    bool header = false;           // tab: a first line of the names
    const char* getName = nullptr; // get: the name, compared byte for byte
    std::size_t getNameLength = 0;
    char getEnd = '\n';  // get: what follows each value
    bool inside = false; // listing and JSON: what each value holds, beneath it
};

// A VarTaker's context: where the output goes and how far it has come.
struct VarOutput {
    BlockWriter& out;
    const OutputFormat& format;
    bool first;            // nothing written yet: no TAB or comma before the next
    std::size_t found = 0; // get: the values written
};

// A VarTaker whose context is a VarOutput.
bool writeVar(void* context, const char* name, std::size_t nameLength, const char* value,
              std::size_t valueLength);

// What comes before the first variable: the JSON array's opening, and the
// first line of the names for the record with its header. The names are
// decoded from the text (white space removed) of counted pieces, which is not
// changed, then taken from the parts of a multipart body that form found in
// input. False after a failure, which has been told.
bool writeOutputStart(BlockWriter& out, const OutputFormat& format, const char* text,
                      std::size_t length, const PieceCount& counted, const char* input,
                      const FormText& form, PartBlocks& parts);

// What comes after the last variable: the notes on a body that was not
// cooked (in the listing, the lines and JSON) and the end of the array.
void writeOutputEnd(BlockWriter& out, const OutputFormat& format, const UncookedBody& body,
                    std::size_t variables);
