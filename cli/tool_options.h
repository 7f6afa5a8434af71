// The tool's command line: its options, their help and how they combine.
#pragma once

#include "var_output.h"

#include <cstdio>

struct Options {
    OutputFormat format;
    const char* formatOption = nullptr; // the option that chose the format
    bool crlf = false;
    bool form = false;    // the text is the form itself, never a URL or a request
    bool zeroEnd = false; // -0: a zero byte after each value of --get
    bool help = false;
    bool version = false;
    const char* file = nullptr; // null: standard input
};

extern const char usageLine[];

// Reads the arguments (argv[0] being the program) into options. Returns
// false, having written to errors a line that names the problem and the
// usage line, when they are not understood or do not go together.
bool parseOptions(int argc, char** argv, Options& options, std::FILE* errors);

// The text of --help, the usage line first.
void writeHelp(std::FILE* out);
