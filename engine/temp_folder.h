// The folder for temporary files: GetTempPathA's on Windows; elsewhere TMPDIR,
// else /tmp/.
#pragma once

#include <cstddef>

// The separator between a folder and a file name in a path.
extern const char pathSeparator;

// Writes the folder, ending with pathSeparator, into buffer when it fits in room
// bytes with its terminator. Returns its length without the terminator, which is
// room or more when it did not fit; 0 when there is none.
std::size_t tempFolder(char* buffer, std::size_t room);

// The platform's path limit, terminator included.
constexpr std::size_t pathLimit = 260;
// What GetTempPathA is told it may fill.
constexpr std::size_t tempFolderRoom = 255;

// Room for the fallback folder of scratchFolder.
constexpr std::size_t scratchFolderRoom = pathLimit;

// The folder for the scratch files that outlive a command (the TAB record, the
// homepage shortcut): TMP as it is set, else the temporary-files folder without
// its final separator, copied into fallback. Null when there is neither.
const char* scratchFolder(char (&fallback)[scratchFolderRoom]);
