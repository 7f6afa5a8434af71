// File access of the engine: opening (a test can make an open fail, or watch
// it), text-mode writing with CR LF line ends on every platform, and reading a
// file whole.
#pragma once

#include <cstdio>

// Every path of the program is UTF-8; on Windows these calls give the system
// its UTF-16 form, so that a name in any script opens.

// fopen of a UTF-8 path. A path that is not UTF-8 fails with EINVAL, as the
// system fails a name it cannot hold.
std::FILE* openUtf8File(const char* path, const char* mode);

#ifdef _WIN32
#include <cstddef>

// A UTF-8 path as the system's wide file calls take it, into a caller's
// buffer of room units: made full first, and when that or the path itself has
// 260 characters or more, the full path given the prefix \\?\ (\\?\UNC\ for
// a shared folder), without which those calls stop at 259, as Windows
// documents for every version since XP; otherwise the path as given. False
// when the path is not UTF-8 or does not fit (buffer is then left empty).
bool widenPathForFileCallsInto(const char* path, wchar_t* buffer, std::size_t room);
#endif

// openUtf8File, except that the open a test planned to fail returns null.
std::FILE* openFile(const char* path, const char* mode);

// remove of a UTF-8 path; false when the file was not removed.
bool removeFile(const char* path);

// Makes the nth openFile from now on fail (1: the next one); 0 lets all succeed.
void failFileOpen(unsigned long nth);

// Has watcher called with the path and mode of every openFile from now on,
// just before it opens; null stops it. A test changes a file with it at the
// moment that another one is opened.
void watchFileOpens(void (*watcher)(const char* path, const char* mode));

// Creates or empties path for writing in text mode: every line feed written is
// stored as CR LF, as Windows does for "w".
std::FILE* openTextFile(const char* path);

// A stream that writes into target, an open binary stream, with every line feed
// stored as CR LF. closeTextView flushes it and leaves target open; it returns
// false when a byte did not reach target.
std::FILE* textView(std::FILE* target);
bool closeTextView(std::FILE* view);

// Flushes and closes a stream opened for writing; false when a byte was lost.
bool closeWrittenFile(std::FILE* file);

enum class ReadStatus { ok, noMemory, failed };

// Reads the rest of a file opened "rb" whole, its size taken by seeking to the
// end: *text gets a block of size + 2 bytes (engineAlloc) holding the bytes and
// a terminator, *size the size in bytes, also when the block was not had (a
// file too large for memory, of 2 GiB or more on 32 bits, is such a one).
// Never stores more than size bytes, even if the file grows meanwhile.
ReadStatus readWholeFile(std::FILE* file, char** text, long long* size);
