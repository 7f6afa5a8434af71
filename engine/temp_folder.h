// The folders for temporary files: GetTempPathW's on Windows, elsewhere TMPDIR,
// else /tmp/; and TMP for the scratch files that outlive a command. Paths are
// given as UTF-8, their limits counted in the platform's characters.
#pragma once

#include <cstddef>

// The separator between a folder and a file name in a path.
extern const char pathSeparator;

// The platform's path limit, terminator included, in its characters: UTF-16
// units on Windows, bytes elsewhere.
constexpr std::size_t pathLimit = 260;
// What the system is told the temporary-files folder may fill, in characters.
constexpr std::size_t tempFolderRoom = 255;
// The bytes that a path of pathLimit characters can take as UTF-8: a UTF-16
// unit is at most three bytes of it (a character of four takes two units).
constexpr std::size_t pathLimitBytes = pathLimit * 3;

// Writes the temporary-files folder as UTF-8, ending with pathSeparator, into
// buffer (room bytes, at least pathLimitBytes) when it is shorter than
// tempFolderRoom characters; *bytes then gets its length in bytes. Returns its
// length in characters without the terminator: 0 when there is none,
// tempFolderRoom or more when it did not fit.
std::size_t tempFolder(char* buffer, std::size_t room, std::size_t* bytes);

enum class ScratchPath { made, noFolder, noMemory };

// The path of the file name in the folder for the scratch files that outlive a
// command (the TAB record, the homepage shortcut): TMP as it is set, of any
// length, else the temporary-files folder. The folder, a separator (even after
// one of its own), name and a terminator fill a new block (engineAlloc) given
// in *path exactly; *path is null unless made.
ScratchPath scratchFilePath(const char* name, char** path);
