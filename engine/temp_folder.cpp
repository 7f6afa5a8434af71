#include "temp_folder.h"

#include <cstdlib>

#ifdef _WIN32

// Only the kernel's file calls are needed here, nothing of the window system.
#include <windef.h>
// (after windef.h, which defines its types)
#include <winbase.h>

const char pathSeparator = '\\';

std::size_t tempFolder(char* buffer, std::size_t room) {
    return GetTempPathA(static_cast<DWORD>(room), buffer);
}

#else

#include <cstdlib>
#include <cstring>

const char pathSeparator = '/';

std::size_t tempFolder(char* buffer, std::size_t room) {
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp/";
    const std::size_t length = std::strlen(folder);
    const bool addSeparator = folder[length - 1] != pathSeparator;
    const std::size_t total = length + (addSeparator ? 1 : 0);
    if (total >= room)
        return total;
    std::memcpy(buffer, folder, length);
    if (addSeparator)
        buffer[length] = pathSeparator;
    buffer[total] = '\0';
    return total;
}

#endif

const char* scratchFolder(char (&fallback)[scratchFolderRoom]) {
    const char* tmp = std::getenv("TMP");
    if (tmp && *tmp)
        return tmp;
    const std::size_t length = tempFolder(fallback, tempFolderRoom);
    if (length == 0 || length >= tempFolderRoom)
        return nullptr;
    fallback[length - 1] = '\0';
    return fallback;
}
