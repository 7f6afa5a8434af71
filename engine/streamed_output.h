// Output written a variable at a time, as decodeEachVar hands them on, for a
// caller that keeps no list: the listing, or the TAB-delimited record.
#pragma once

#include "block_writer.h"

#include <cstddef>

struct StreamedOutput {
    BlockWriter& out;
    bool tab;                // the TAB-delimited record instead of the listing
    bool first;              // no variable written yet: no TAB before the next value
    bool lookInside = false; // the listing shows what each value holds
};

// A VarTaker whose context is a StreamedOutput.
bool writeStreamedVar(void* context, const char* name, std::size_t nameLength, const char* value,
                      std::size_t valueLength);
