// The tool's input: the whole text of a file or of standard input.
#pragma once

#include "../engine/query_parser.h"
#include "file_stamp.h"

#include <cstddef>
#include <cstdio>

// Where a text that is the file's own pages lies (mapped_input.h).
struct InputMapping {
    void* base = nullptr; // the whole range mapped; null for a text read
    std::size_t size = 0;
    FileStamp before; // the file as it was mapped
};

// The whole input, zero-terminated: in a block of the engine's, or a long
// file's pages mapped where they stand.
struct InputText {
    InputText() = default;
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;
    ~InputText();

    char* text = nullptr;
    std::size_t length = 0; // the bytes read, before the terminator
    PieceTally tally;       // of all length bytes, when tallied is set
    bool tallied = false;
    InputMapping mapping;

    // The text is the file's pages, read-only: another program's change
    // reaches it while it is cooked (see mapped_input.h).
    bool mapped() const { return mapping.base != nullptr; }
};

// What a file that changed while it was read is told with.
inline constexpr char fileChangedMessage[] = "the file changed while it was read";

// Reads all of in, which name names in messages, into input. Returns false,
// having said why on errors, on a read error, when memory runs out, and when
// in is a regular file that changed while it was read (truncated, rewritten,
// grown): what was read is then no one version of it.
bool readInput(std::FILE* in, const char* name, std::FILE* errors, InputText& input);
