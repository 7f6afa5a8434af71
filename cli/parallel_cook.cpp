#include "parallel_cook.h"

#include "../engine/memory.h"
#include "../engine/report_error.h"
#include "shared_work.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

// A stretch of whole pieces, cooked on a thread of its own. The text's memory
// is in use already and in the cache: fresh memory for the output would cost
// as much as decoding it, so the output goes over the stretch's own bytes.
//
// What makes that sound: a stretch writes only over text that is already
// decoded. decodedUpTo is the end of the last piece that the decoding has
// handed on; the bytes before it are read no more, and the output may reach
// as far as that. Output that finds no such room yet waits in a block of its
// own, the rest, and goes over the text as soon as the decoding makes room:
// the rest holds only what the output runs ahead of the decoding.
struct Stretch {
    char* text;
    std::size_t length;
    std::size_t outputLength = 0; // the output over the text
    std::size_t decodedUpTo = 0;  // how far it may go
    char* rest = nullptr;         // the output that waits, an engine block
    std::size_t restStart = 0;    // where in it the waiting bytes start
    std::size_t restSize = 0;     // and how many there are
    std::size_t restCapacity = 0;
    std::size_t found = 0; // the values of a name written
    bool done = false;
};

// Moves what waits in the rest over the text, as far as the decoding allows.
static void drainRest(Stretch& stretch) {
    if (stretch.restSize == 0)
        return;
    const std::size_t room = stretch.decodedUpTo - stretch.outputLength;
    const std::size_t moved = std::min(room, stretch.restSize);
    std::memcpy(stretch.text + stretch.outputLength, stretch.rest + stretch.restStart, moved);
    stretch.outputLength += moved;
    stretch.restStart += moved;
    stretch.restSize -= moved;
    // Its bytes to the front once as many have gone as wait: each byte is
    // moved at most once for every byte that went.
    if (stretch.restSize == 0) {
        stretch.restStart = 0;
    } else if (stretch.restStart >= stretch.restSize) {
        std::memcpy(stretch.rest, stretch.rest + stretch.restStart, stretch.restSize);
        stretch.restStart = 0;
    }
}

// The write function of the stream that gathers a stretch's output.
static ssize_t writeOverDecoded(void* cookie, const char* data, size_t size) {
    Stretch& stretch = *static_cast<Stretch*>(cookie);
    drainRest(stretch); // what waits goes first
    std::size_t over = 0;
    if (stretch.restSize == 0 && size) {
        over = std::min(size, stretch.decodedUpTo - stretch.outputLength);
        std::memcpy(stretch.text + stretch.outputLength, data, over);
        stretch.outputLength += over;
    }
    // Fewer bytes go before those that wait than wait (drainRest saw to that),
    // so the block grows rather than moving them.
    const std::size_t waiting = size - over;
    const std::size_t used = stretch.restStart + stretch.restSize;
    if (waiting > stretch.restCapacity - used) {
        const std::size_t wanted =
            std::max({stretch.restCapacity * 2, used + waiting, std::size_t(64 * 1024)});
        char* grown = static_cast<char*>(engineRealloc(stretch.rest, wanted));
        if (!grown)
            return 0;
        stretch.rest = grown;
        stretch.restCapacity = wanted;
    }
    if (waiting) {
        std::memcpy(stretch.rest + stretch.restStart + stretch.restSize, data + over, waiting);
        stretch.restSize += waiting;
    }
    return static_cast<ssize_t>(size);
}

// What a stretch's variables go to: the output, after the decoding's progress
// is noted.
struct StretchOutput {
    Stretch& stretch;
    VarOutput written;
    std::size_t stepEnd; // the end of the step being decoded
};

// A VarTaker: decodeEachVar hands a variable on once its piece is decoded, so
// the text up to the piece's "&" is read no more.
static bool takeStretchVar(void* context, const char* name, std::size_t nameLength,
                           const char* value, std::size_t valueLength) {
    StretchOutput& output = *static_cast<StretchOutput*>(context);
    Stretch& stretch = output.stretch;
    const void* ampersand =
        std::memchr(stretch.text + stretch.decodedUpTo, '&', output.stepEnd - stretch.decodedUpTo);
    stretch.decodedUpTo =
        ampersand ? static_cast<std::size_t>(static_cast<const char*>(ampersand) - stretch.text) + 1
                  : output.stepEnd;
    return writeVar(&output.written, name, nameLength, value, valueLength);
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

// Cooks one stretch; startsText tells the text's first stretch, before whose
// first variable comes no TAB or comma.
static void cookStretch(Stretch& stretch, const PieceCount& counted, const OutputFormat& format,
                        bool startsText) {
    cookie_io_functions_t functions{};
    functions.write = writeOverDecoded;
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
        StretchOutput output{stretch, {writer, format, startsText}, 0};
        for (std::size_t at = 0; decoded && flushed && at < stretch.length;) {
            output.stepEnd = stepEnd(stretch.text, at, stretch.length);
            // No piece of the step is longer than the step.
            const PieceCount step{counted.pieces, std::min(counted.longest, output.stepEnd - at)};
            decoded = decodeEachVar(stretch.text + at, output.stepEnd - at, step, takeStretchVar,
                                    &output);
            stretch.decodedUpTo = output.stepEnd;
            writer.flush();
            flushed = flushed && !std::ferror(buffer);
            at = output.stepEnd;
        }
        stretch.found = output.written.found;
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

bool cookInParallel(char* text, std::size_t length, const PieceCount& counted,
                    const OutputFormat& format, BlockWriter& out, unsigned threads,
                    std::size_t& found) {
    // More stretches than threads, each thread taking the next one left: a
    // thread that the system holds up (a busy machine) delays only its own.
    std::vector<Stretch> stretches = stretchesOf(text, length, threads * stretchesPerThread);
    if (stretches.size() == 1) {
        // A text of one piece, or of pieces that one cut cannot part: on this
        // thread, streamed to the output as it is decoded, without a copy.
        VarOutput output{out, format, true};
        const bool decoded = decodeEachVar(text, length, counted, writeVar, &output);
        found += output.found;
        return decoded;
    }
    std::atomic<std::size_t> next{0};
    runShared(std::min(threads, static_cast<unsigned>(stretches.size())), [&] {
        for (std::size_t i; (i = next++) < stretches.size();)
            cookStretch(stretches[i], counted, format, i == 0);
    });
    bool done = true;
    for (const Stretch& stretch : stretches)
        done = done && stretch.done;
    for (Stretch& stretch : stretches) {
        if (done) {
            found += stretch.found;
            out.append(stretch.text, stretch.outputLength);
            if (stretch.restSize)
                out.append(stretch.rest + stretch.restStart, stretch.restSize);
        }
        engineFree(stretch.rest);
    }
    return done;
}
