#include "mapped_input.h"

#include "../engine/memory.h"
#include "../engine/white_space.h"

#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// The one mapping in use, for the handler of a fault in it.
static const char* guardedFrom = nullptr;
static const char* guardedTo = nullptr;
static char* cutMessage = nullptr; // an engine block
static std::size_t cutMessageLength = 0;
static int cutErrorFile = 2;
static struct sigaction formerBusAction;

// A file cut short under its mapping takes away the pages past its new end:
// reading one raises SIGBUS. The text is then of no one version: say so and
// end, as a read that met the cut would have. Output already written stays
// written; the status tells that it is not to be used. Any other fault is the
// former handler's (by default the end of the process, as before).
static void onBusFault(int, siginfo_t* info, void*) {
    const char* at = static_cast<const char*>(info->si_addr);
    if (info->si_code > 0 && at >= guardedFrom && at < guardedTo) { // the kernel's
        const ssize_t written = write(cutErrorFile, cutMessage, cutMessageLength);
        static_cast<void>(written);
        _exit(1);
    }
    sigaction(SIGBUS, &formerBusAction, nullptr);
    // A fault comes again as the instruction runs again; a signal that was
    // sent (kill) is sent again, held until this handler returns.
    if (info->si_code <= 0)
        raise(SIGBUS);
}

static void releaseMapping(void* base, std::size_t size) {
    if (guardedFrom) {
        sigaction(SIGBUS, &formerBusAction, nullptr);
        guardedFrom = guardedTo = nullptr;
    }
    munmap(base, size);
    engineFree(cutMessage);
    cutMessage = nullptr;
}

bool mapInput(std::FILE* in, long start, std::size_t length, const FileStamp& before,
              const char* name, std::FILE* errors, InputText& input) {
    if (guardedFrom || length == 0)
        return false;
    const int file = fileno(in);
    // The size that a file tells is a hint only (see readInput): one that
    // holds more or less than it tells is read to its end instead.
    const off_t end = static_cast<off_t>(start) + static_cast<off_t>(length);
    char ends[2];
    if (pread(file, ends, 1, end - 1) != 1 || pread(file, ends + 1, 1, end) != 0)
        return false;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t skip = static_cast<std::size_t>(start) % page; // to a whole page
    const std::size_t fileBytes = skip + length;
    const std::size_t filePages = (fileBytes + page - 1) / page * page;
    const std::size_t size = filePages + page; // and a page of zeros after

    static const char told[] = "sorvane-cook: %s: %s\n";
    const std::size_t messageLength =
        static_cast<std::size_t>(std::snprintf(nullptr, 0, told, name, fileChangedMessage));
    cutMessage = static_cast<char*>(engineAlloc(messageLength + 1));
    if (!cutMessage)
        return false; // reading it will tell
    std::snprintf(cutMessage, messageLength + 1, told, name, fileChangedMessage);
    cutMessageLength = messageLength;
    cutErrorFile = fileno(errors);

    void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        engineFree(cutMessage);
        cutMessage = nullptr;
        return false;
    }
    struct sigaction action {};
    action.sa_sigaction = onBusFault;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    guardedFrom = static_cast<const char*>(base);
    guardedTo = guardedFrom + size;
    sigaction(SIGBUS, &action, &formerBusAction);
    // Every page present at once, rather than a fault a page as the text is read.
    char* pages = static_cast<char*>(base);
    if (mmap(pages, fileBytes, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, file,
             static_cast<off_t>(start) - static_cast<off_t>(skip)) == MAP_FAILED) {
        releaseMapping(base, size);
        return false;
    }
    char* text = pages + skip;
    // White space at the end (the last line break that editors leave) is
    // dropped before decoding anyway: a form that holds no other is cooked
    // from the pages without it. Any other text is copied whole.
    std::size_t kept = length;
    while (kept && isWhiteSpace(text[kept - 1]))
        --kept;
    const PieceTally tally = tallyPieces(text, 0, kept);
    if (!tally.plain)
        kept = length; // the zero below must not stand over one of its bytes
    // The zero after the text stands in the page of zeros, or in a file page
    // (past the file's end, or over that white space), which writing it
    // makes a page of the tool's own: the file changing meanwhile does not
    // reach it.
    if (skip + kept < fileBytes || fileBytes % page) {
        char* holding = pages + (skip + kept) / page * page;
        if (mprotect(holding, page, PROT_READ | PROT_WRITE) != 0) {
            releaseMapping(base, size);
            return false;
        }
        text[kept] = '\0';
        mprotect(holding, page, PROT_READ);
    }
    input.text = text;
    input.length = kept;
    input.tally = tally;
    input.tallied = true;
    input.mapping = InputMapping{base, size, before};
    // Standard input is left past what was taken, as a read leaves it.
    std::fseek(in, start + static_cast<long>(length), SEEK_SET);
    return true;
}

void unmapInput(InputText& input) {
    releaseMapping(input.mapping.base, input.mapping.size);
    input.mapping = InputMapping{};
    input.text = nullptr;
}

bool mappedFileUnchanged(const InputText& input, std::FILE* in, const char* name,
                         std::FILE* errors) {
    if (sameStamp(stampOf(in), input.mapping.before))
        return true;
    std::fprintf(errors, "sorvane-cook: %s: %s\n", name, fileChangedMessage);
    return false;
}

bool keepInputPrivately(InputText& input, std::FILE* in, const char* name, std::FILE* errors) {
    const std::size_t length = input.length;
    char* block = static_cast<char*>(engineAlloc(length + 1));
    if (block) {
        std::memcpy(block, input.text, length);
        // Its own zero: a cut and a regrowth give the one after the text back to the file.
        block[length] = '\0';
    } else
        std::fprintf(errors, "sorvane-cook: %s: out of memory while reading it\n", name);
    // Whether the copy is of the version that was mapped.
    const bool copied = block && mappedFileUnchanged(input, in, name, errors);
    unmapInput(input);
    if (!copied) {
        engineFree(block);
        return false;
    }
    input.text = block;
    input.tallied = false; // the tally was of the file's pages, which may have changed since
    return true;
}
