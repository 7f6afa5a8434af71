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
#include <cstdint>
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
#include <latch>
#include <sched.h>
#include <sys/mman.h>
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
    std::size_t length = 0; // the bytes read, before the terminator
    PieceTally tally;       // of all length bytes, when tallied is set
    bool tallied = false;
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
// A text at least this long is read by several threads, a part at a time,
// and decoded by several, a stretch of whole pieces at a time; the stretches
// then go to the output in order. Below it, starting threads costs more than
// it saves.
static const std::size_t parallelFrom = 1024 * 1024;

// The processors that the tool may run on (taskset and cpusets narrow them),
// at most eight.
static unsigned threadsToUse() {
    cpu_set_t allowed;
    const unsigned count = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                               ? static_cast<unsigned>(CPU_COUNT(&allowed))
                               : std::thread::hardware_concurrency();
    return std::clamp(count, 1u, 8u);
}

// Asks for the block's whole 2 MB pages to be huge pages: fresh memory costs a
// fault as each page is first written, and a text of megabytes then takes a
// few of them instead of thousands.
static void adviseHugePages(void* block, std::size_t size) {
    const std::uintptr_t huge = 2 * 1024 * 1024;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(huge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Runs job on count threads at once, count - 1 of their own and this one, each
// taking work until none is left; with fewer to be had (a process limit,
// memory), those there are take it all. The threads start work once all are
// made: making one takes the lock on the address space that every page fault
// holds a while, so it would wait for the faults of those already at work.
template <typename Job> static void runShared(unsigned count, const Job& job) {
    std::latch made(1);
    std::vector<std::thread> threads;
    try {
        threads.reserve(count - 1);
        while (threads.size() + 1 < count)
            threads.emplace_back([&made, &job] {
                made.wait();
                job();
            });
    } catch (const std::exception&) {
    }
    made.count_down();
    job();
    for (std::thread& thread : threads)
        thread.join();
}

// What one read asks for: small enough that the bytes are still in the cache
// when they are tallied.
static const std::size_t readStep = 256 * 1024;

// The text is read in parts that end on a 2 MB boundary of memory, a huge
// page each, so that no two threads fault in the same page.
static const std::size_t readPart = 2 * 1024 * 1024;

// Reads size bytes of file from offset into bytes on up to threads threads,
// each taking the next part left, and tallies the pieces of each step read
// (tally starts empty). Fresh memory costs a fault per page as it is first
// written, and the copy out of the file's pages as much again: threads take
// them side by side. Returns 0 when all were read, otherwise the error number
// of a failed read, or -1 when the file ended first.
static int readParts(int file, char* bytes, std::size_t size, off_t offset, unsigned threads,
                     PieceTally& tally) {
    // Part 0 runs up to the first boundary, every later one a whole part on.
    const std::size_t first = readPart - reinterpret_cast<std::uintptr_t>(bytes) % readPart;
    const std::size_t parts = size <= first ? 1 : 2 + (size - first - 1) / readPart;
    const auto partStart = [&](std::size_t part) {
        return part == 0 ? 0 : std::min(size, first + (part - 1) * readPart);
    };
    std::vector<int> results(parts, 0);
    std::vector<PieceTally> tallies(parts);
    std::atomic<std::size_t> next{0};
    runShared(static_cast<unsigned>(std::min<std::size_t>(threads, parts)), [&] {
        for (std::size_t part; (part = next++) < parts;) {
            std::size_t at = partStart(part);
            const std::size_t end = partStart(part + 1);
            while (at < end) {
                const ssize_t got = pread(file, bytes + at, std::min(end - at, readStep),
                                          offset + static_cast<off_t>(at));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    results[part] = got < 0 ? errno : -1;
                    break;
                }
                joinTally(tallies[part],
                          tallyPieces(bytes, at, at + static_cast<std::size_t>(got)));
                at += static_cast<std::size_t>(got);
            }
        }
    });
    for (const PieceTally& part : tallies)
        joinTally(tally, part);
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
static bool readInput(std::FILE* in, const char* name, InputText& input) {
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
#ifndef _WIN32
    // A file of known size is read to that size, shared among threads when it
    // is long; should it grow meanwhile, its stamp tells.
    if (block && sized) {
        adviseHugePages(block, capacity);
        const unsigned threads = capacity - 1 >= parallelFrom ? threadsToUse() : 1;
        failure = readParts(fileno(in), block, capacity - 1, start, threads, input.tally);
        input.tallied = true;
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
    input.text = block;
    input.length = length;
    return true;
}

#ifndef _WIN32
// A stretch of whole pieces, cooked on a thread of its own. Its output goes
// over the stretch's own bytes, which are done with once decoded, at most as
// far as the decoding has come; should it catch up, the rest goes on in a
// block of its own. The text's memory is in use already and in the cache:
// fresh memory for the output would cost as much as decoding it.
struct Stretch {
    char* text;
    std::size_t length;
    std::size_t size = 0;  // the output over the text
    std::size_t reach = 0; // how far it may go: the bytes decoded
    char* rest = nullptr;  // the output after that, an engine block
    std::size_t restSize = 0;
    std::size_t restCapacity = 0;
    bool done = false;
};

// The write function of a stream that gathers a stretch's output.
static ssize_t gather(void* cookie, const char* data, size_t size) {
    Stretch& stretch = *static_cast<Stretch*>(cookie);
    if (!stretch.rest && size <= stretch.reach - stretch.size) {
        std::memcpy(stretch.text + stretch.size, data, size);
        stretch.size += size;
        return static_cast<ssize_t>(size);
    }
    if (size > stretch.restCapacity - stretch.restSize) {
        const std::size_t wanted =
            std::max({stretch.restCapacity * 2, stretch.restSize + size, std::size_t(64 * 1024)});
        char* grown = static_cast<char*>(engineRealloc(stretch.rest, wanted));
        if (!grown)
            return 0;
        stretch.rest = grown;
        stretch.restCapacity = wanted;
    }
    std::memcpy(stretch.rest + stretch.restSize, data, size);
    stretch.restSize += size;
    return static_cast<ssize_t>(size);
}

// A stretch is decoded a step of about this many bytes at a time, each cut
// right after an "&"; the output of a step goes out once it is all decoded.
static const std::size_t cookStep = 64 * 1024;

// Where the step from at ends: right after the first "&" from cookStep bytes
// on, or at the end of the text.
static std::size_t stepEnd(const char* text, std::size_t at, std::size_t length) {
    if (length - at <= cookStep)
        return length;
    const char* from = text + at + cookStep - 1;
    const void* ampersand = std::memchr(from, '&', length - (at + cookStep - 1));
    return ampersand ? static_cast<std::size_t>(static_cast<const char*>(ampersand) - text) + 1
                     : length;
}

static void cookStretch(Stretch& stretch, const PieceCount& counted, bool tab, bool first) {
    cookie_io_functions_t functions{};
    functions.write = gather;
    std::FILE* buffer = fopencookie(&stretch, "w", functions);
    // Unbuffered: the writer below gathers the bytes, and a write must not
    // wait in the stream until the bytes it covers are decoded.
    if (!buffer || setvbuf(buffer, nullptr, _IONBF, 0) != 0) {
        if (buffer)
            std::fclose(buffer);
        reportError("standard output", "out of memory while gathering the output");
        return;
    }
    bool decoded = true;
    bool flushed = true;
    {
        BlockWriter writer(buffer);
        StreamedOutput streamed{writer, tab, first};
        for (std::size_t at = 0; decoded && flushed && at < stretch.length;) {
            const std::size_t end = stepEnd(stretch.text, at, stretch.length);
            // No piece of the step is longer than the step.
            const PieceCount step{counted.pieces, std::min(counted.longest, end - at)};
            decoded = decodeEachVar(stretch.text + at, end - at, step, writeStreamedVar, &streamed);
            stretch.reach = end;
            writer.flush();
            flushed = flushed && !std::ferror(buffer);
            at = end;
        }
    }
    if (std::fclose(buffer) != 0 || !flushed) {
        reportError("standard output", "out of memory while gathering the output");
        return;
    }
    stretch.done = decoded;
}

// Cuts the text right after an "&" near each of count equal shares. A piece
// never spans two stretches, and every stretch but the last ends with the "&"
// of its last piece, so the stretches together give exactly the text's pieces.
static std::vector<Stretch> stretchesOf(char* text, std::size_t length, unsigned count) {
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

static const unsigned stretchesPerThread = 4;

// Decodes on several threads and writes the stretches in order; false after a
// failure, which has been told, with nothing written. The text is used up.
static bool cookInParallel(char* text, std::size_t length, const PieceCount& counted,
                           const Options& options, BlockWriter& out, unsigned threads) {
    // More stretches than threads, each thread taking the next one left: a
    // thread that the system holds up (a busy machine) delays only its own.
    std::vector<Stretch> stretches = stretchesOf(text, length, threads * stretchesPerThread);
    std::atomic<std::size_t> next{0};
    runShared(std::min(threads, static_cast<unsigned>(stretches.size())), [&] {
        for (std::size_t i; (i = next++) < stretches.size();)
            cookStretch(stretches[i], counted, options.tab, i == 0);
    });
    bool done = true;
    for (const Stretch& stretch : stretches)
        done = done && stretch.done;
    for (Stretch& stretch : stretches) {
        if (done) {
            out.append(stretch.text, stretch.size);
            if (stretch.rest)
                out.append(stretch.rest, stretch.restSize);
        }
        engineFree(stretch.rest);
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
    const bool read = readInput(source, name, input);
    if (source != in)
        std::fclose(source);
    if (!read)
        return 1;

    // Text tallied as it was read needs no second pass unless it holds white
    // space to remove or a zero byte that ends it early.
    const bool plain = input.tallied && input.tally.plain;
    const std::size_t length = plain ? input.length : removeWhitespaceLength(input.text);
    const PieceCount counted =
        plain ? countOfTally(input.tally, length) : countPieces(input.text, length);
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
