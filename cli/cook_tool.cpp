#include "cook_tool.h"

#include "../engine/files.h"
#include "../engine/listing.h"
#include "../engine/memory.h"
#include "../engine/query_parser.h"
#include "../engine/report_error.h"
#include "../engine/streamed_output.h"
#include "version.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/stat.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // std::min, not the macro
#endif
#include <io.h>
#include <windows.h>
#else
#include <thread>
#include <unistd.h>
#include <vector>
#endif

static const char usageLine[] = "usage: sorvane-cook [--tab] [--crlf] [FILE]\n";
static const char helpText[] =
    "Decodes URL-encoded form data (a=1&b=hello+world%21) from FILE, or from\n"
    "standard input when FILE is absent or \"-\", and writes one line per\n"
    "variable: the name, a colon, two spaces and the value, long values wrapped.\n"
    "\n"
    "  --tab      write the values as one TAB-delimited record instead\n"
    "  --crlf     end every line with CR LF, as the Sorvane window shows it\n"
    "  --help     show this text\n"
    "  --version  show the version\n";
static const char versionLine[] = "sorvane-cook " SORVANE_VERSION "\n";

static std::FILE* errors = stderr;
// A failure is told once, even when several threads meet it.
static std::atomic<bool> errorTold;

// The whole input, zero-terminated, in a block of the engine's.
struct InputText {
    InputText() = default;
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;
    ~InputText() { engineFree(text); }

    char* text = nullptr;
};

// What tells that a regular file changed: its size and the time it was last
// written, in the finest unit that the platform keeps.
struct FileStamp {
    bool regular = false;
    long long size = 0;
    long long written = 0;
};

static FileStamp stampOf(std::FILE* file) {
    FileStamp stamp;
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return stamp;
    stamp.regular = true;
    stamp.size = static_cast<long long>(status.st_size);
#ifdef _WIN32
    // The C library keeps whole seconds only; the file system, 100 ns.
    FILETIME written;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    stamp.written =
        GetFileTime(handle, nullptr, nullptr, &written)
            ? static_cast<long long>(written.dwHighDateTime) << 32 | written.dwLowDateTime
            : static_cast<long long>(status.st_mtime);
#else
    stamp.written =
        static_cast<long long>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#endif
    return stamp;
}

static bool sameStamp(const FileStamp& a, const FileStamp& b) {
    return a.regular == b.regular && a.size == b.size && a.written == b.written;
}

// The engine's messages become one line each on standard error.
void reportError(const char* caption, const char* text) {
    if (!errorTold.exchange(true))
        std::fprintf(errors, "sorvane-cook: %s: %s\n", caption, text);
}

struct Options {
    bool tab = false;
    bool crlf = false;
    const char* file = nullptr; // null: standard input
};

// Returns false, having said why, when the arguments are not understood.
static bool parseOptions(int argc, char** argv, Options& options, bool& help, bool& version) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && std::strcmp(arg, "--help") == 0) {
            help = true;
        } else if (!optionsEnded && std::strcmp(arg, "--version") == 0) {
            version = true;
        } else if (!optionsEnded && std::strcmp(arg, "--tab") == 0) {
            options.tab = true;
        } else if (!optionsEnded && std::strcmp(arg, "--crlf") == 0) {
            options.crlf = true;
        } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(errors, "sorvane-cook: unknown option %s\n%s", arg, usageLine);
            return false;
        } else if (options.file) {
            std::fprintf(errors, "sorvane-cook: only one FILE can be cooked at a time\n%s",
                         usageLine);
            return false;
        } else {
            options.file = arg;
        }
    }
    return true;
}

#ifndef _WIN32
// A text at least this long is read by several threads, each over a share of
// its bytes, and decoded and written by several, each over a stretch of whole
// pieces into memory of its own; the stretches then go to the output in order.
// Below it, starting threads costs more than it saves.
static const std::size_t parallelFrom = 1024 * 1024;

static unsigned threadsToUse() {
    return std::min(std::thread::hardware_concurrency(), 8u);
}

// Reads size bytes of file from offset into bytes, each of threads over an
// equal share of them: fresh memory costs a fault per page as it is first
// written, which for a text of megabytes costs as much as cooking it, and
// threads take those faults side by side. Returns 0 when all were read,
// otherwise the error number of a failed read, or -1 when the file ended first.
static int readShares(int file, char* bytes, std::size_t size, off_t offset, unsigned threads) {
    std::vector<int> results(threads, 0);
    const auto readShare = [&](unsigned i) {
        std::size_t at = size / threads * i;
        const std::size_t end = i + 1 == threads ? size : size / threads * (i + 1);
        while (at < end) {
            const ssize_t got = pread(file, bytes + at, end - at, offset + static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                results[i] = got < 0 ? errno : -1;
                return;
            }
            at += static_cast<std::size_t>(got);
        }
    };
    std::vector<std::thread> readers;
    try {
        readers.reserve(threads - 1);
        for (unsigned i = 1; i < threads; ++i)
            readers.emplace_back(readShare, i);
    } catch (const std::exception&) {
        // No more threads to be had: the shares left over are read on this one.
    }
    readShare(0);
    for (unsigned i = static_cast<unsigned>(readers.size()) + 1; i < threads; ++i)
        readShare(i);
    for (std::thread& reader : readers)
        reader.join();
    for (int result : results) {
        if (result)
            return result;
    }
    return 0;
}
#endif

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

// Reads all of in into a new block (engineAlloc), terminated. Returns false,
// having said why, on a read error, when memory runs out, and when in is a
// regular file that changed while it was read (truncated, rewritten, grown):
// what was read is then no one version of it. The file is read rather than
// mapped: a mapping would let another program's change reach the text while
// it is cooked, and the engine counts a text before it decodes it.
static bool readInput(std::FILE* in, const char* name, char** text) {
    // A regular file tells its size, so one block of the right size will do;
    // a pipe does not, and the block grows as it fills.
    std::size_t capacity = 64 * 1024;
    const FileStamp before = stampOf(in);
    const long start = before.regular ? std::ftell(in) : -1;
    if (start >= 0 && before.size >= start)
        capacity = static_cast<std::size_t>(before.size - start) + 1;
    errno = 0;
    char* block = static_cast<char*>(engineAlloc(capacity));
    std::size_t length = 0;
    int failure = 0; // an error number, or -1: the file ended before its size
#ifndef _WIN32
    // Shared among threads, a file of known size is read to that size; should
    // it grow meanwhile, its stamp tells.
    const unsigned threads = threadsToUse();
    if (block && start >= 0 && capacity - 1 >= parallelFrom && threads > 1) {
        failure = readShares(fileno(in), block, capacity - 1, start, threads);
        length = capacity - 1;
        // Past what was read, as a stream read would leave it, for whoever
        // shares standard input.
        std::fseek(in, start + static_cast<long>(length), SEEK_SET);
    } else
#endif
    {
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
    *text = block;
    return true;
}

#ifndef _WIN32
struct Stretch {
    const char* text;
    std::size_t length;
    char* bytes = nullptr; // the output gathered, an engine block
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool done = false;
};

// The write function of a stream that gathers a stretch's output in memory.
static ssize_t gather(void* cookie, const char* data, size_t size) {
    Stretch& stretch = *static_cast<Stretch*>(cookie);
    if (size > stretch.capacity - stretch.size) {
        const std::size_t wanted = std::max(stretch.capacity * 2, stretch.size + size);
        char* grown = static_cast<char*>(engineRealloc(stretch.bytes, wanted));
        if (!grown)
            return 0;
        stretch.bytes = grown;
        stretch.capacity = wanted;
    }
    std::memcpy(stretch.bytes + stretch.size, data, size);
    stretch.size += size;
    return static_cast<ssize_t>(size);
}

static void cookStretch(Stretch& stretch, const PieceCount& counted, bool tab, bool first) {
    // Room for about what the listing takes, so that the block seldom grows.
    stretch.capacity = stretch.length + stretch.length / 4 + 4096;
    stretch.bytes = static_cast<char*>(engineAlloc(stretch.capacity));
    cookie_io_functions_t functions{};
    functions.write = gather;
    std::FILE* buffer = stretch.bytes ? fopencookie(&stretch, "w", functions) : nullptr;
    if (!buffer) {
        reportError("standard output", "out of memory while gathering the output");
        return;
    }
    bool decoded = false;
    {
        BlockWriter writer(buffer);
        StreamedOutput streamed{writer, tab, first};
        decoded = decodeEachVar(stretch.text, stretch.length, counted, writeStreamedVar, &streamed);
    }
    const bool kept = std::fflush(buffer) == 0 && !std::ferror(buffer);
    if (std::fclose(buffer) != 0 || !kept) {
        reportError("standard output", "out of memory while gathering the output");
        return;
    }
    stretch.done = decoded;
}

// Cuts the text right after an "&" near each of count equal shares. A piece
// never spans two stretches, and every stretch but the last ends with the "&"
// of its last piece, so the stretches together give exactly the text's pieces.
static std::vector<Stretch> stretchesOf(const char* text, std::size_t length, unsigned count) {
    std::vector<Stretch> stretches;
    std::size_t start = 0;
    for (unsigned i = 1; i < count && start < length; ++i) {
        const std::size_t share = length / count * i;
        if (share < start)
            continue;
        const void* ampersand = std::memchr(text + share, '&', length - share);
        if (!ampersand)
            break;
        const std::size_t cut =
            static_cast<std::size_t>(static_cast<const char*>(ampersand) - text) + 1;
        stretches.push_back({text + start, cut - start});
        start = cut;
    }
    stretches.push_back({text + start, length - start});
    return stretches;
}

// Decodes on several threads and writes the stretches in order; false after a
// failure, which has been told, with nothing written.
static bool cookInParallel(const char* text, std::size_t length, const PieceCount& counted,
                           const Options& options, BlockWriter& out, unsigned threads) {
    std::vector<Stretch> stretches = stretchesOf(text, length, threads);
    std::vector<std::thread> workers;
    try {
        workers.reserve(stretches.size() - 1);
        for (std::size_t i = 1; i < stretches.size(); ++i)
            workers.emplace_back(cookStretch, std::ref(stretches[i]), std::cref(counted),
                                 options.tab, false);
    } catch (const std::exception&) {
        // No more threads to be had (a process limit, memory): the stretches
        // left over are cooked on this one.
    }
    cookStretch(stretches[0], counted, options.tab, true);
    for (std::size_t i = workers.size() + 1; i < stretches.size(); ++i)
        cookStretch(stretches[i], counted, options.tab, false);
    for (std::thread& worker : workers)
        worker.join();
    bool done = true;
    for (const Stretch& stretch : stretches)
        done = done && stretch.done;
    for (Stretch& stretch : stretches) {
        if (done)
            out.append(stretch.bytes, stretch.size);
        engineFree(stretch.bytes);
    }
    return done;
}
#endif

int runCookTool(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
    errors = err;
    errorTold = false;
    Options options;
    bool help = false;
    bool version = false;
    if (!parseOptions(argc, argv, options, help, version))
        return 2;
    if (help || version) {
        errno = 0;
        if (help) {
            std::fputs(usageLine, out);
            std::fputs(helpText, out);
        } else {
            std::fputs(versionLine, out);
        }
        if (std::fflush(out) == 0 && !std::ferror(out))
            return 0;
        std::fprintf(errors, "sorvane-cook: standard output: %s\n",
                     errno ? std::strerror(errno) : "write error");
        return 1;
    }

    const bool fromStandardInput = !options.file || std::strcmp(options.file, "-") == 0;
    const char* name = fromStandardInput ? "standard input" : options.file;
    std::FILE* source = in;
    if (!fromStandardInput) {
        errno = 0;
        source = openFile(options.file, "rb");
        if (!source) {
            std::fprintf(errors, "sorvane-cook: %s: %s\n", name, std::strerror(errno));
            return 1;
        }
    }
    InputText input;
    const bool read = readInput(source, name, &input.text);
    if (source != in)
        std::fclose(source);
    if (!read)
        return 1;

    const std::size_t length = removeWhitespaceLength(input.text);
    const PieceCount counted = countPieces(input.text, length);
    // Told here, with the input's name: the engine's own message names its function.
    if (counted.pieces > static_cast<std::size_t>(maxCgiVars)) {
        std::fprintf(errors, "sorvane-cook: %s: too many variables (at most 32,767)\n", name);
        return 1;
    }

    errno = 0;
    std::FILE* sink = options.crlf ? textView(out) : out;
    if (!sink) {
        std::fprintf(errors, "sorvane-cook: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    bool decoded = false;
    {
        BlockWriter writer(sink);
        if (!options.tab)
            writeListingHeader(writer, static_cast<int>(counted.pieces));
#ifndef _WIN32
        const unsigned threads = threadsToUse();
        if (length >= parallelFrom && threads > 1) {
            decoded = cookInParallel(input.text, length, counted, options, writer, threads);
        } else
#endif
        {
            StreamedOutput streamed{writer, options.tab, true};
            // Only a failure to get the decoding block stops it, before any output.
            decoded = decodeEachVar(input.text, length, counted, writeStreamedVar, &streamed);
        }
    }
    const bool written =
        options.crlf ? closeTextView(sink) : std::fflush(out) == 0 && !std::ferror(out);
    if (!decoded)
        return 1;
    if (!written) {
        std::fprintf(errors, "sorvane-cook: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
