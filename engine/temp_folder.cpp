#include "temp_folder.h"

#include "memory.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32

#include "text_encoding.h"

#include <cwchar>

// Only the kernel's file calls are needed here, nothing of the window system.
#include <windef.h>
// (after windef.h, which defines its types)
#include <winbase.h>

const char pathSeparator = '\\';

std::size_t tempFolder(char* buffer, std::size_t room, std::size_t* bytes) {
    *bytes = 0;
    wchar_t wide[tempFolderRoom];
    const DWORD length = GetTempPathW(static_cast<DWORD>(tempFolderRoom), wide);
    if (length == 0 || length >= tempFolderRoom)
        return length;
    if (!narrowPathInto(wide, buffer, room))
        return 0;
    *bytes = std::strlen(buffer);
    return length;
}

ScratchPath scratchFilePath(const char* name, char** path) {
    *path = nullptr;
    // TMP from the system's wide environment, in any script. The runtime's
    // _wgetenv would not do: Windows documents that a program with a narrow
    // entry point gets a wide environment made from the code-page one, whose
    // letters outside the code page are already "?" (Wine's runtime makes it
    // from the wide environment, so under Wine both read the same).
    static wchar_t set[widePathRoom];
    const DWORD length = GetEnvironmentVariableW(L"TMP", set, static_cast<DWORD>(widePathRoom));
    const wchar_t* folder = length > 0 && length < widePathRoom ? set : nullptr;
    wchar_t fallback[tempFolderRoom];
    if (!folder) {
        const DWORD length = GetTempPathW(static_cast<DWORD>(tempFolderRoom), fallback);
        if (length == 0 || length >= tempFolderRoom)
            return ScratchPath::noFolder;
        fallback[length - 1] = L'\0';
        folder = fallback;
    }
    const std::size_t folderSize = narrowPathSize(folder);
    if (folderSize == 0)
        return ScratchPath::noFolder;
    const std::size_t nameSize = std::strlen(name) + 1;
    char* block = static_cast<char*>(engineAlloc(folderSize + nameSize));
    if (!block)
        return ScratchPath::noMemory;
    narrowPathInto(folder, block, folderSize);
    block[folderSize - 1] = pathSeparator;
    std::memcpy(block + folderSize, name, nameSize);
    *path = block;
    return ScratchPath::made;
}

#else

const char pathSeparator = '/';

std::size_t tempFolder(char* buffer, std::size_t room, std::size_t* bytes) {
    *bytes = 0;
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps folder[length - 1] below within the text.
    if (!folder || !*folder)
        folder = "/tmp/";
    const std::size_t length = std::strlen(folder);
    const bool addSeparator = folder[length - 1] != pathSeparator;
    const std::size_t total = length + (addSeparator ? 1 : 0);
    // Tested before anything is copied: "/tmp" needs a total of 5, plus the terminator.
    if (total >= tempFolderRoom || total >= room)
        return total;
    std::memcpy(buffer, folder, length);
    if (addSeparator)
        buffer[length] = pathSeparator;
    buffer[total] = '\0';
    *bytes = total;
    return total;
}

ScratchPath scratchFilePath(const char* name, char** path) {
    *path = nullptr;
    const char* folder = std::getenv("TMP");
    char fallback[pathLimitBytes];
    if (!folder || !*folder) {
        std::size_t bytes = 0;
        const std::size_t length = tempFolder(fallback, sizeof fallback, &bytes);
        if (length == 0 || length >= tempFolderRoom)
            return ScratchPath::noFolder;
        // The folder ends with a separator, so bytes is at least 1. For "/" the folder becomes
        // empty, and the separator added below still gives "/" before name.
        fallback[bytes - 1] = '\0';
        folder = fallback;
    }
    const std::size_t folderLength = std::strlen(folder);
    const std::size_t nameSize = std::strlen(name) + 1;
    char* block = static_cast<char*>(engineAlloc(folderLength + 1 + nameSize));
    if (!block)
        return ScratchPath::noMemory;
    std::memcpy(block, folder, folderLength);
    block[folderLength] = pathSeparator;
    std::memcpy(block + folderLength + 1, name, nameSize);
    *path = block;
    return ScratchPath::made;
}

#endif
