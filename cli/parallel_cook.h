// Decoding a long text on several threads (POSIX only).
#pragma once

#include "../engine/block_writer.h"
#include "../engine/query_parser.h"
#include "var_output.h"

#include <cstddef>

// Decodes the text's variables on threads threads into the output of the
// given format and writes it to out in order, as writeVar would, adding the
// values it wrote of a name to found; false after a failure, which has been
// told, with nothing written. The text is used up: the output is built over it.
bool cookInParallel(char* text, std::size_t length, const PieceCount& counted,
                    const OutputFormat& format, BlockWriter& out, unsigned threads,
                    std::size_t& found);
