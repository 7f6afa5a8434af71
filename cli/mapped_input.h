// A long file cooked on one thread is mapped rather than read (POSIX only).
//
// Reading it costs a private block the size of the input: on one processor
// the kernel's work of giving the block pages, copying into them and taking
// them back is about a third of a cook. The file's own pages cost none of it.
// The price is that another program's change to the file reaches the text
// while it is cooked. So the text is mapped read-only with a page of zeros
// after it; a cut that takes pages away under it is told and ends the tool
// (status 1) rather than a signal; the file's stamp is compared before any
// output and again after the cook, and a change then is told with status 1,
// the output written so far being of no one version. A text that needs
// changing in place (white space within, a request, a URL) is copied first,
// so only a plain form is cooked from the file's pages; several threads cook
// over a block of their own (parallel_cook.h), so their text is read.
#pragma once

#include "read_input.h"

#include <cstddef>
#include <cstdio>

// Maps length bytes of in from start into input (stamp before, taken before
// anything was read; name for the message of a cut) and tallies them; a
// plain form's text leaves out the white space at its end. False,
// input unchanged, when the file cannot be mapped or holds more than length
// bytes: the caller reads it instead.
bool mapInput(std::FILE* in, long start, std::size_t length, const FileStamp& before,
              const char* name, std::FILE* errors, InputText& input);

// Gives the mapping back; the text is gone.
void unmapInput(InputText& input);

// Whether the file is still as it was when mapped; otherwise says so on errors.
bool mappedFileUnchanged(const InputText& input, std::FILE* in, const char* name,
                         std::FILE* errors);

// Makes a mapped text a copy in a block of the engine's, which may be changed
// and is to be counted afresh, and checks that the file's stamp did not change
// meanwhile. False, having said why
// on errors and given the text up, when memory runs out or the file changed.
bool keepInputPrivately(InputText& input, std::FILE* in, const char* name, std::FILE* errors);
