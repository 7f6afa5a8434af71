#include "listing.h"

#include "white_space.h"
#include "word_bytes.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Word wrap of one value, from column nameLength + 3 on. The value is a run of
// segments, each a word with the white space after it; the last one also counts
// the terminator's place. A segment goes on the current line when it ends no
// later than the line's limit, otherwise a line break and the indent come first.
// Since every segment of a line is tested against the same limit, the wrap
// jumps to the limit and looks back for the last segment that ends there,
// instead of testing word by word.
struct Wrap {
    const char* value;
    long long length; // L
    long long end;    // L + 1: where the last segment ends
    long long width;
    int indent;
    long long column;
    long long nextLineFeed; // the first line feed at or after the position reached
    BlockWriter& out;

    // The end of the segment that starts at, or holds, position at.
    long long segmentEnd(long long at) const {
#ifdef __SSE2__
        bool inWord = true;
        while (at + 16 <= length) {
            const unsigned white = whiteBits16(value + at);
            const unsigned wanted = inWord ? white : ~white & 0xFFFF;
            if (!wanted) {
                at += 16;
                continue;
            }
            at += std::countr_zero(wanted);
            if (!inWord)
                return at;
            inWord = false;
        }
        if (inWord)
#endif
            while (at < length && !isWhiteSpace(value[at]))
                ++at;
        while (at < length && isWhiteSpace(value[at]))
            ++at;
        return at == length ? end : at;
    }

    // The last segment end at or before limit; floor is one already known.
    long long lastSegmentEndBy(long long limit, long long floor) const {
        long long at = limit < length ? limit : length - 1;
#ifdef __SSE2__
        // Sixteen places at a time: a segment ends where white space is
        // followed by a byte that is not.
        while (at - 16 >= floor) {
            const unsigned white = whiteBits16(value + at - 15);
            const unsigned whiteBefore = whiteBits16(value + at - 16);
            const unsigned ends = ~white & whiteBefore & 0xFFFF;
            if (ends)
                return at - 15 + (31 - std::countl_zero(ends));
            at -= 16;
        }
#endif
        while (at > floor && !(isWhiteSpace(value[at - 1]) && !isWhiteSpace(value[at])))
            --at;
        return at;
    }

    void findLineFeed(long long from) {
        const void* found =
            from < length ? std::memchr(value + from, '\n', length - from) : nullptr;
        nextLineFeed = found ? static_cast<const char*>(found) - value : end;
    }

    // Writes positions from to to; a line feed of the value is followed by the
    // indent, and the column restarts there.
    void place(long long from, long long to) {
        const long long stop = to < length ? to : length;
        bool restarted = false;
        long long at = from;
        while (nextLineFeed < stop) {
            out.append(value + at, static_cast<std::size_t>(nextLineFeed + 1 - at));
            out.spaces(indent);
            restarted = true;
            at = nextLineFeed + 1;
            findLineFeed(at);
        }
        out.append(value + at, static_cast<std::size_t>(stop - at));
        column = restarted ? indent : column + (to - from);
    }

#ifdef __SSE2__
    // The segment ends among the 64 places from at (which must lie inside the
    // value): bit i is set when a segment ends at at + i, that is white space
    // stands before a byte that is not.
    uint64_t segmentEnds(long long at) const {
        uint64_t white = 0;
        for (int i = 0; i < 4; ++i)
            white |= static_cast<uint64_t>(whiteBits16(value + at + 16 * i)) << (16 * i);
        return ~white & (white << 1);
    }

    // The first segment end after at, and the last one by limit when that one
    // fits; false when the window of 64 places cannot tell.
    bool endsInWindow(long long at, long long limit, long long& first, long long& last) const {
        if (at + 64 > length || limit - at >= 64)
            return false;
        const uint64_t ends = segmentEnds(at);
        if (!ends)
            return false;
        first = at + std::countr_zero(ends);
        if (first <= limit) {
            const uint64_t fitting = ends & ((uint64_t(2) << (limit - at)) - 1);
            last = at + 63 - std::countl_zero(fitting);
        }
        return true;
    }
#endif

    void write() {
        findLineFeed(0);
        long long at = 0;
        while (at < end) {
            const long long limit = at + (width - column - 1);
            long long upTo;
#ifdef __SSE2__
            long long last = 0;
            if (endsInWindow(at, limit, upTo, last)) {
                if (upTo > limit) {
                    out.put('\n');
                    out.spaces(indent);
                    column = indent;
                } else {
                    upTo = last;
                }
                if (nextLineFeed < upTo)
                    upTo = segmentEnd(nextLineFeed); // the column restarts after it
                place(at, upTo);
                at = upTo;
                continue;
            }
#endif
            upTo = segmentEnd(at);
            if (upTo > limit) {
                out.put('\n');
                out.spaces(indent);
                column = indent;
            } else {
                upTo = limit >= end ? end : lastSegmentEndBy(limit, upTo);
            }
            if (nextLineFeed < upTo)
                upTo = segmentEnd(nextLineFeed); // the column restarts after it
            place(at, upTo);
            at = upTo;
        }
        out.put('\n');
    }
};

} // namespace

void writeListingHeader(BlockWriter& out, int count, const FormatSettings& settings) {
    if (settings.showTotal && settings.outputMode == 0) {
        char header[48];
        std::snprintf(header, sizeof header, "Total parameters: %d\n\n", count);
        out.appendText(header);
    }
}

void writeListingEntry(BlockWriter& out, const char* name, std::size_t nameLength,
                       const char* value, std::size_t valueLength, const FormatSettings& settings) {
    if (settings.outputMode == 0) {
        out.append(name, nameLength);
        out.append(":  ", 3);
    }
    // Compared unsigned: a name longer than lineWidth - 3 makes the room wrap
    // around to a huge number, so its value is never wrapped.
    const uint32_t room =
        static_cast<uint32_t>(settings.lineWidth) - static_cast<uint32_t>(nameLength) - 3u;
    const bool wrapped =
        settings.wordWrap && static_cast<uint32_t>(valueLength) >= room && settings.outputMode == 0;
    if (wrapped) {
        const long long length = static_cast<long long>(valueLength);
        Wrap{value,
             length,
             length + 1,
             settings.lineWidth,
             settings.wrapIndent,
             static_cast<long long>(nameLength) + 3,
             0,
             out}
            .write();
    } else {
        out.append(value, valueLength);
        if (settings.outputMode != 2)
            out.put('\n');
    }
}

void writeListing(std::FILE* stream, int16_t count, const CgiVar* list,
                  const FormatSettings& settings) {
    BlockWriter out(stream);
    writeListingHeader(out, count, settings);
    for (int i = 0; i < count; ++i)
        writeListingEntry(out, list[i].name, std::strlen(list[i].name), list[i].value,
                          std::strlen(list[i].value), settings);
}
