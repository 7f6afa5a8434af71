// Reading a regular file of known size on several threads (POSIX only).
#pragma once

#include "../engine/query_parser.h"

#include <cstddef>

// Reads size bytes of file from offset into bytes on up to threads threads,
// each taking the next share left, and tallies the pieces of each read (tally
// starts empty). Fresh memory costs a fault per page as it is first written,
// and the copy out of the file's pages as much again: threads take them side
// by side. Returns 0 when all were read, otherwise the error number of a
// failed read, or -1 when the file ended first.
int readShares(int file, char* bytes, std::size_t size, long long offset, unsigned threads,
               PieceTally& tally);
