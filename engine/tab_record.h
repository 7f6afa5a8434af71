// The TAB-delimited record of decoded variables: their values on one line.
#pragma once

#include "query_parser.h"

#include <cstdint>
#include <cstdio>

// Writes the values of the first count variables, a TAB between two of them and
// nothing after the last; every white-space byte of a value becomes a space, so
// the record holds no line break. Write errors are the caller's to check.
void writeTabRecord(std::FILE* stream, int16_t count, const CgiVar* list);
