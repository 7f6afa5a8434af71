// Decoding a piece 64 bytes at a time with byte shuffles (SSSE3), on an x86-64
// processor that has them: form text escapes a byte in every ten or so, and
// handling each escape by itself costs more than the bytes around it.
#pragma once

#include <cstddef>

// Whether decodeShuffledBlocks may be called: built for x86-64 and run on a
// processor with SSSE3 and POPCNT.
bool canDecodeShuffled();

// How far a piece's decoding has come: the next byte to read, the bytes
// written, and where the next block of 64 starts (read is at or at most two
// past it: the bytes of an escape in the block before).
struct PieceProgress {
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t blocks = 0;
};

// Decodes the 64-byte blocks of in from its start, each with the two bytes
// after it, that end no later than limit and, with untilAmpersand, hold no
// "&" (the piece's end is not known yet, but lies beyond them), into out, as
// the piece's decoding reads them: "+" a space, "%" and the two bytes after
// it one byte of their value (modulo 256, "+" among them a space), a "%"
// among those two starting none. Stops before a block holding an escape of
// value zero, which ends the piece. Writes up to 8 bytes past what it
// decodes, never past what it reads.
PieceProgress decodeShuffledBlocks(char* out, const char* in, std::size_t limit,
                                   bool untilAmpersand);
