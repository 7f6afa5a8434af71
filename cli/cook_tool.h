// sorvane-cook: the decoding engine on the command line.
#pragma once

#include <cstdio>

// Runs the tool with its arguments (argv[0] being the program) on the given
// streams, which are binary. Returns the exit status: 0 done, 1 failed, 2 bad usage.
int runCookTool(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
