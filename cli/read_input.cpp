#include "read_input.h"

#include "../engine/memory.h"
#include "parallel_read.h"
#include "shared_work.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

InputText::~InputText() {
    engineFree(text);
}

// What tells that a regular file changed: its size and the time it was last
// written, in the finest unit that the platform keeps.
struct FileStamp {
    bool regular = false;
    long long size = 0;
    long long written = 0;
};

#ifdef _WIN32
static FileStamp stampOf(std::FILE* file) {
    FileStamp stamp;
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return stamp;
    stamp.regular = true;
    stamp.size = static_cast<long long>(status.st_size);
    // The C library keeps whole seconds only; the file system, 100 ns.
    FILETIME written;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    stamp.written =
        GetFileTime(handle, nullptr, nullptr, &written)
            ? static_cast<long long>(written.dwHighDateTime) << 32 | written.dwLowDateTime
            : static_cast<long long>(status.st_mtime);
    return stamp;
}
#else
static FileStamp stampOf(std::FILE* file) {
    FileStamp stamp;
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return stamp;
    stamp.regular = true;
    stamp.size = static_cast<long long>(status.st_size);
    stamp.written =
        static_cast<long long>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}
#endif

static bool sameStamp(const FileStamp& a, const FileStamp& b) {
    return a.regular == b.regular && a.size == b.size && a.written == b.written;
}

// Reads the rest of in into block, growing it as it fills; returns the block,
// null when memory ran out, and sets length to the bytes read.
static char* readStream(std::FILE* in, char* block, std::size_t capacity, std::size_t& length) {
    length = 0;
    while (block) {
        length += std::fread(block + length, 1, capacity - 1 - length, in);
        if (length < capacity - 1)
            break;                       // end of the input, or a read error
        const int next = std::fgetc(in); // the block is full: is there more?
        if (next == EOF)
            break;
        const std::size_t larger = capacity * 2;
        char* grown =
            larger > capacity ? static_cast<char*>(engineRealloc(block, larger)) : nullptr;
        if (!grown) {
            engineFree(block);
            return nullptr;
        }
        block = grown;
        capacity = larger;
        block[length++] = static_cast<char>(next);
    }
    return block;
}

// The file is read rather than mapped: a mapping would let another program's
// change reach the text while it is cooked, and the engine counts a text
// before it decodes it.
bool readInput(std::FILE* in, const char* name, std::FILE* errors, InputText& input) {
    // A regular file tells its size, so one block of the right size will do;
    // a pipe does not, and the block grows as it fills.
    std::size_t capacity = 64 * 1024;
    const FileStamp before = stampOf(in);
    const long start = before.regular ? std::ftell(in) : -1;
    const bool sized = start >= 0 && before.size >= start;
    if (sized)
        capacity = static_cast<std::size_t>(before.size - start) + 1;
    errno = 0;
    char* block = static_cast<char*>(engineAlloc(capacity));
    std::size_t length = 0;
    int failure = 0; // an error number, or -1: the file ended before its size
    if constexpr (threaded) {
        // A file of known size is read to that size, shared among threads when
        // it is long; should it grow meanwhile, its stamp tells.
        if (block && sized) {
            adviseHugePages(block, capacity);
            const unsigned threads = capacity - 1 >= parallelFrom ? threadsToUse() : 1;
            failure = readShares(fileno(in), block, capacity - 1, start, threads, input.tally);
            input.tallied = true;
            length = capacity - 1;
            // Past what was read, as a stream read would leave it, for whoever
            // shares standard input.
            std::fseek(in, start + static_cast<long>(length), SEEK_SET);
        }
    }
    if (!input.tallied) {
        block = readStream(in, block, capacity, length);
        if (std::ferror(in))
            failure = errno ? errno : EIO;
    }
    if (!block) {
        std::fprintf(errors, "sorvane-cook: %s: out of memory while reading it\n", name);
        return false;
    }
    const FileStamp after = before.regular ? stampOf(in) : before;
    if (failure > 0) {
        std::fprintf(errors, "sorvane-cook: %s: %s\n", name, std::strerror(failure));
    } else if (failure < 0 || !sameStamp(after, before)) {
        std::fprintf(errors, "sorvane-cook: %s: the file changed while it was read\n", name);
        failure = -1;
    }
    if (failure) {
        engineFree(block);
        return false;
    }
    block[length] = '\0'; // the text ends at its first zero byte, as in the window
    input.text = block;
    input.length = length;
    return true;
}
