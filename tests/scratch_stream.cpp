/*
 * Opens an empty binary stream for reading and writing, or returns null on failure.
 */
#include "scratch_stream.h"

#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <string>

std::FILE* scratchStream() {
    static std::atomic<unsigned> made;
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    // A length of the buffer's size or more means the path did not fit.
    if (length == 0 || length >= sizeof folder)
        return nullptr;
    // The atomic count separates calls within one process: 40-1, then 40-2.
    const std::string path = std::string(folder) + "sorvane-test-" +
                             std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made) +
                             ".tmp";
    return std::fopen(path.c_str(), "w+bD"); // D: deleted when closed
}

#else

std::FILE* scratchStream() {
    return std::tmpfile();
}

#endif
