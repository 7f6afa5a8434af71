#include "read_input.h"

#include "../engine/memory.h"
#include "file_stamp.h"
#include "mapped_input.h"
#include "parallel_read.h"
#include "shared_work.h"

#include <cerrno>
#include <cstring>

InputText::~InputText() {
    if constexpr (threaded) {
        if (mapped()) {
            unmapInput(*this);
            return;
        }
    }
    engineFree(text);
}

// Reads the rest of in into block after its first length bytes, growing it
// as it fills; returns the block, null when memory ran out, and sets length to
// all the bytes it holds.
static char* readStream(std::FILE* in, char* block, std::size_t capacity, std::size_t& length) {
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

// A long file that one thread cooks is mapped instead (mapped_input.h);
// every other input is read, so that another program's change cannot reach
// the text while it is cooked.
//
// The size that a regular file reports is a hint only: files under /proc tell
// 0, those under /sys a page, whatever they hold. So every input is read to
// its end, as a stream; only a long file, of parallelFrom bytes or more, is
// first read to its size on several threads, and read on as a stream should
// it hold more, or again from its start should it end before. Whether it
// changed meanwhile is for its stamp to tell, which no writer can set back.
bool readInput(std::FILE* in, const char* name, std::FILE* errors, InputText& input) {
    const FileStamp before = settledStampOf(in);
    const long start = before.regular ? std::ftell(in) : -1;
    const std::size_t expected =
        start >= 0 && before.size > start ? static_cast<std::size_t>(before.size - start) : 0;
    if constexpr (threaded) {
        if (expected >= parallelFrom && threadsToUse() == 1 &&
            mapInput(in, start, expected, before, name, errors, input)) {
            // Only a plain form is cooked from the file's pages: the rest
            // is changed in place.
            return input.tally.plain ? mappedFileUnchanged(input, in, name, errors)
                                     : keepInputPrivately(input, in, name, errors);
        }
    }
    // Room for the size told and one byte more, which shows whether there is more.
    std::size_t capacity = expected ? expected + 2 : 64 * 1024;
    errno = 0;
    char* block = static_cast<char*>(engineAlloc(capacity));
    std::size_t length = 0;
    int failure = 0; // an error number
    if constexpr (threaded) {
        if (block && expected >= parallelFrom) {
            const int result =
                readShares(fileno(in), block, expected, start, threadsToUse(), input.tally);
            // Shares were read side by side: one that found the end early
            // leaves no telling where the others' bytes belong.
            failure = result > 0 ? result : 0;
            input.tallied = result == 0;
            length = input.tallied ? expected : 0;
            if (!input.tallied)
                input.tally = PieceTally{};
            // On from there as a stream: for more bytes, and to leave standard
            // input past what was read for whoever shares it.
            std::fseek(in, start + static_cast<long>(length), SEEK_SET);
        }
    }
    if (!failure) {
        block = readStream(in, block, capacity, length);
        if (std::ferror(in))
            failure = errno ? errno : EIO;
    }
    if (!block) {
        std::fprintf(errors, "sorvane-cook: %s: out of memory while reading it\n", name);
        return false;
    }
    if (input.tallied && length > expected)
        joinTally(input.tally, tallyPieces(block, expected, length));
    const bool changed = !failure && before.regular && !sameStamp(stampOf(in), before);
    if (failure)
        std::fprintf(errors, "sorvane-cook: %s: %s\n", name, std::strerror(failure));
    else if (changed)
        std::fprintf(errors, "sorvane-cook: %s: %s\n", name, fileChangedMessage);
    if (failure || changed) {
        engineFree(block);
        return false;
    }
    block[length] = '\0'; // the text ends at its first zero byte, as in the window
    input.text = block;
    input.length = length;
    return true;
}
