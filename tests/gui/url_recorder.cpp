// Stands in for the web browser in the GUI tests: registered as the program
// that opens Internet Shortcut files, it appends the path it was given to a
// record file, one line a start, and ends. A relative path is taken in the
// working folder that the shell gave it.
//
//   url_recorder RECORD-FILE SHORTCUT-PATH
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc != 3)
        return 2;
    char full[4096];
    const DWORD length = GetFullPathNameA(__argv[2], sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return 1;
    const std::string line = std::string(full) + "\n";
    // One write a start, so that two starts at once do not mix their lines.
    std::FILE* record = std::fopen(__argv[1], "ab");
    if (!record)
        return 1;
    std::fwrite(line.data(), 1, line.size(), record);
    return std::fclose(record) == 0 ? 0 : 1;
}
