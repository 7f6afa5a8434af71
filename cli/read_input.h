// The tool's input: the whole text of a file or of standard input.
#pragma once

#include "../engine/query_parser.h"

#include <cstddef>
#include <cstdio>

// The whole input, zero-terminated, in a block of the engine's.
struct InputText {
    InputText() = default;
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;
    ~InputText();

    char* text = nullptr;
    std::size_t length = 0; // the bytes read, before the terminator
    PieceTally tally;       // of all length bytes, when tallied is set
    bool tallied = false;
};

// Reads all of in, which name names in messages, into input. Returns false,
// having said why on errors, on a read error, when memory runs out, and when
// in is a regular file that changed while it was read (truncated, rewritten,
// grown): what was read is then no one version of it.
bool readInput(std::FILE* in, const char* name, std::FILE* errors, InputText& input);
