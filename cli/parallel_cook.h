// Decoding a long text on several threads (POSIX only).
#pragma once

#include "../engine/block_writer.h"
#include "../engine/query_parser.h"

#include <cstddef>

// Decodes the text's variables on threads threads into the listing, or the
// TAB-delimited record when tab is set (with inside, the listing shows what
// each value holds), and writes it to out in order; false
// after a failure, which has been told, with nothing written. The text is used
// up: the output is built over it.
bool cookInParallel(char* text, std::size_t length, const PieceCount& counted, bool tab,
                    bool inside, BlockWriter& out, unsigned threads);
