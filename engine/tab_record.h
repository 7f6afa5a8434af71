// The TAB-delimited record of decoded variables: their values on one line.
#pragma once

#include "block_writer.h"
#include "query_parser.h"

#include <cstdint>
#include <cstdio>

// Writes the values of the first count variables, a TAB between two of them and
// nothing after the last; every white-space byte of a value becomes a space, so
// the record holds no line break. Write errors are the caller's to check.
void writeTabRecord(std::FILE* stream, int16_t count, const CgiVar* list);

// One value of the record, for a caller that keeps no list; the TABs between
// values are the caller's.
void writeTabValue(BlockWriter& out, const char* value, std::size_t length);
