// sorvane-cook: the decoding engine on the command line.
#pragma once

#include <cstdio>

// Runs the tool with its arguments (argv[0] being the program) on the given
// streams, which are binary. Returns the exit status: 0 done, 1 failed, 2 bad usage.
int runCookTool(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);

#ifdef _WIN32
// The same with the arguments in UTF-16, as Windows gives them: they are made
// UTF-8, the tool's paths and names, so that a file named in any script opens.
int runCookToolWide(int argc, wchar_t** argv, std::FILE* in, std::FILE* out, std::FILE* err);
#endif
