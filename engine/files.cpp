#include "files.h"

#include "memory.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include "text_encoding.h"

#include <cerrno>
#include <cwchar>
#include <fcntl.h>
#include <io.h>

#include <windef.h>
// (after windef.h, which defines its types)
#include <winbase.h>
#endif

static unsigned long opensUntilFailure; // 0: no failure planned
static void (*openWatcher)(const char* path, const char* mode);

#ifdef _WIN32

bool widenPathForFileCallsInto(const char* path, wchar_t* buffer, std::size_t room) {
    if (!widenPathAsGivenInto(path, buffer, room))
        return false;
    if (std::wcsncmp(buffer, L"\\\\?\\", 4) == 0)
        return true;
    // What the system measures against its limit is the full path, which a
    // short relative name in a deep current folder makes long: the name is
    // made full first, as GetFullPathNameW makes it for a name of any length.
    // The prefix turns off the system's own reading of the name, so the full
    // one, with backslashes only and no "." or "..", is what goes after it.
    constexpr std::size_t longest = 259; // MAX_PATH with its terminator
    wchar_t full[widePathRoom];
    const DWORD length = GetFullPathNameW(buffer, static_cast<DWORD>(widePathRoom), full, nullptr);
    // Short both ways, it goes as given; so does a short one that the system
    // cannot make full (an empty name), for the call itself to refuse.
    if (std::wcslen(buffer) <= longest && length <= longest)
        return true;
    buffer[0] = L'\0';
    if (length == 0 || length >= widePathRoom)
        return false;
    const bool shared = std::wcsncmp(full, L"\\\\", 2) == 0; // \\server\share
    const wchar_t* prefix = shared ? L"\\\\?\\UNC" : L"\\\\?\\";
    const wchar_t* rest = shared ? full + 1 : full; // \\server becomes \\?\UNC\server
    const std::size_t prefixLength = std::wcslen(prefix), restLength = std::wcslen(rest);
    if (prefixLength + restLength >= room)
        return false;
    std::wmemcpy(buffer, prefix, prefixLength);
    std::wmemcpy(buffer + prefixLength, rest, restLength + 1);
    return true;
}

// The runtime's "A" calls would take the path in the code page, which holds
// few of the letters a name may have; the "W" calls take them all.
std::FILE* openUtf8File(const char* path, const char* mode) {
    wchar_t widePath[widePathRoom];
    wchar_t wideMode[8];
    widenTextInto(mode, std::strlen(mode), TextEncoding::codePage, wideMode,
                  sizeof wideMode / sizeof wideMode[0]);
    if (!widenPathForFileCallsInto(path, widePath, widePathRoom)) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(widePath, wideMode);
}

bool removeFile(const char* path) {
    wchar_t widePath[widePathRoom];
    return widenPathForFileCallsInto(path, widePath, widePathRoom) && _wremove(widePath) == 0;
}

#else

std::FILE* openUtf8File(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

bool removeFile(const char* path) {
    return std::remove(path) == 0;
}

#endif

std::FILE* openFile(const char* path, const char* mode) {
    // With 2 planned, the first call counts down to 1 and opens; the second reaches 0 and fails
    // before the watcher hears of it. At 0 the countdown rests, so later opens succeed.
    if (opensUntilFailure != 0 && --opensUntilFailure == 0)
        return nullptr;
    if (openWatcher)
        openWatcher(path, mode);
    return openUtf8File(path, mode);
}

void failFileOpen(unsigned long nth) {
    opensUntilFailure = nth;
}

void watchFileOpens(void (*watcher)(const char* path, const char* mode)) {
    openWatcher = watcher;
}

bool closeWrittenFile(std::FILE* file) {
    // fclose alone can report success for a write that failed: flush and ask first.
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    // The close is made even after a failed flush, so the stream is gone whatever this returns.
    if (std::fclose(file) != 0)
        written = false;
    return written;
}

#ifdef _WIN32

std::FILE* openTextFile(const char* path) {
    return openFile(path, "w");
}

std::FILE* textView(std::FILE* target) {
    // Bytes already buffered must leave in the old mode, since the translation happens when the
    // buffer is written out.
    std::fflush(target);
    _setmode(_fileno(target), _O_TEXT);
    return target;
}

bool closeTextView(std::FILE* view) {
    // Flushed before the mode goes back, or the last lines would lose their CR.
    const bool written = std::fflush(view) == 0 && !std::ferror(view);
    _setmode(_fileno(view), _O_BINARY);
    return written;
}

#else

// The stream's cookie is the binary stream it writes into.
static ssize_t writeWithCrLf(void* cookie, const char* data, size_t size) {
    std::FILE* target = static_cast<std::FILE*>(cookie);
    size_t done = 0;
    while (done < size) {
        const char* lineFeed =
            static_cast<const char*>(std::memchr(data + done, '\n', size - done));
        // For "a\nb" the runs are "a" and "b" with CR LF between: four bytes go out, but the
        // result is 3, the bytes taken from the caller. A return of 0 tells the stream that the
        // write failed.
        const size_t run = lineFeed ? static_cast<size_t>(lineFeed - (data + done)) : size - done;
        if (std::fwrite(data + done, 1, run, target) != run)
            return 0;
        done += run;
        if (lineFeed) {
            if (std::fwrite("\r\n", 1, 2, target) != 2)
                return 0;
            ++done;
        }
    }
    return static_cast<ssize_t>(size);
}

static int closeOwnedTarget(void* cookie) {
    return closeWrittenFile(static_cast<std::FILE*>(cookie)) ? 0 : EOF;
}

static int flushBorrowedTarget(void* cookie) {
    std::FILE* target = static_cast<std::FILE*>(cookie);
    return std::fflush(target) == 0 && !std::ferror(target) ? 0 : EOF;
}

static std::FILE* crlfStream(std::FILE* target, int (*close)(void*)) {
    cookie_io_functions_t functions{};
    functions.write = writeWithCrLf;
    functions.close = close;
    return fopencookie(target, "w", functions);
}

std::FILE* openTextFile(const char* path) {
    std::FILE* file = openFile(path, "wb");
    if (!file)
        return nullptr;
    std::FILE* text = crlfStream(file, closeOwnedTarget);
    // No stream took ownership of file, so it is closed here.
    if (!text)
        std::fclose(file);
    return text;
}

std::FILE* textView(std::FILE* target) {
    return crlfStream(target, flushBorrowedTarget);
}

bool closeTextView(std::FILE* view) {
    // Closing the view runs flushBorrowedTarget, which leaves the target open.
    return closeWrittenFile(view);
}

#endif

// The position in 64 bits, so that a file of 2 GiB or more is one too large to
// hold rather than a wrapped count.
static long long tellLong(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

static bool seekLong(std::FILE* file, long long offset, int origin) {
#ifdef _WIN32
    return _fseeki64(file, offset, origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

ReadStatus readWholeFile(std::FILE* file, char** text, long long* size) {
    *text = nullptr;
    *size = 0;
    const long long start = tellLong(file);
    // A stream that cannot seek, such as a pipe, fails here.
    if (start < 0 || !seekLong(file, 0, SEEK_END))
        return ReadStatus::failed;
    const long long end = tellLong(file);
    if (end < start || !seekLong(file, start, SEEK_SET))
        return ReadStatus::failed;
    *size = end - start;
    // The bound keeps size + 2 from overflowing and within what one object may span.
    char* block = *size <= PTRDIFF_MAX - 2
                      ? static_cast<char*>(engineAlloc(static_cast<std::size_t>(*size) + 2))
                      : nullptr;
    if (!block)
        return ReadStatus::noMemory;
    const std::size_t got = std::fread(block, 1, static_cast<std::size_t>(*size), file);
    if (std::ferror(file)) {
        engineFree(block);
        return ReadStatus::failed;
    }
    // Fewer bytes than *size arrive if the file shrank after it was measured; the terminator
    // follows those really read.
    block[got] = '\0';
    *text = block;
    return ReadStatus::ok;
}
