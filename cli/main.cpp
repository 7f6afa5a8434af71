#include "cook_tool.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

// The arguments as the system holds them, in UTF-16: the "A" ones (main's)
// are in the code page, which turns every letter that it lacks into "?".
int wmain(int argc, wchar_t** argv) {
    // Bytes in and out as they are: no CR LF or Ctrl-Z translation.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    return runCookToolWide(argc, argv, stdin, stdout, stderr);
}
#else
int main(int argc, char** argv) {
    return runCookTool(argc, argv, stdin, stdout, stderr);
}
#endif
