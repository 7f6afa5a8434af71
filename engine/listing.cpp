#include "listing.h"

#include "inside_listing.h"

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
    BlockWriter& out;
    // What starts every line after the first (the marker of an inside line).
    const char* prefix = nullptr;
    std::size_t prefixLength = 0;

    void lineStart() {
        if (prefixLength)
            out.append(prefix, prefixLength);
        out.spaces(indent);
    }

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

    // Writes positions from to to, where only the last segment may hold line
    // feeds: each is followed by the indent, and the column restarts there.
    void place(long long from, long long to) {
        const long long stop = to < length ? to : length;
        long long at = from;
        bool restarted = false;
        while (const void* found =
                   std::memchr(value + at, '\n', static_cast<std::size_t>(stop - at))) {
            const long long lineFeed = static_cast<const char*>(found) - value;
            out.append(value + at, static_cast<std::size_t>(lineFeed + 1 - at));
            lineStart();
            restarted = true;
            at = lineFeed + 1;
        }
        out.append(value + at, static_cast<std::size_t>(stop - at));
        column = restarted ? indent : column + (to - from);
    }

    // One line's worth from at: a line break first when the next segment does
    // not fit, then every segment that fits, as far as a segment holding a line
    // feed, after which the column restarts. Returns where it stopped.
    long long nextStretch(long long at) {
        const long long limit = at + (width - column - 1);
        long long upTo = segmentEnd(at);
        if (upTo > limit) {
            breakLine();
        } else {
            upTo = limit >= end ? end : lastSegmentEndBy(limit, upTo);
        }
        const long long stop = upTo < length ? upTo : length;
        if (const void* found = std::memchr(value + at, '\n', static_cast<std::size_t>(stop - at)))
            upTo = segmentEnd(static_cast<const char*>(found) - value);
        place(at, upTo);
        return upTo;
    }

    void breakLine() {
        out.put('\n');
        lineStart();
        column = indent;
    }

#ifdef __SSE2__
    // The same, from the 64 places after at: all segment ends and line feeds
    // among them are found at once. Returns at when the window cannot tell (a
    // word longer than it, a wide line). Near the value's end the window holds
    // a copy of the rest, then a space and a letter: the segment end that
    // those make is the last one's, at the terminator's place.
    long long nextStretchInWindow(long long at) {
        const long long limit = at + (width - column - 1);
        const bool nearEnd = at + 64 > length;
        if (limit - at >= 64 || (nearEnd && end - at >= 64))
            return at;
        alignas(16) char rest[64];
        const char* bytes = value + at;
        if (nearEnd) {
            std::memset(rest, 'x', sizeof rest);
            std::memcpy(rest, value + at, static_cast<std::size_t>(length - at));
            rest[length - at] = ' ';
            bytes = rest;
        }
        __m128i window[4];
        uint64_t white = 0;
        uint64_t lineFeeds = 0;
        for (int i = 0; i < 4; ++i) {
            window[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
            const unsigned feeds = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(window[i], _mm_set1_epi8('\n'))));
            white |= static_cast<uint64_t>(whiteBits(window[i])) << (16 * i);
            lineFeeds |= static_cast<uint64_t>(feeds) << (16 * i);
        }
        // Bit i: a segment ends at at + i, white space standing before a byte that is not.
        const uint64_t ends = ~white & (white << 1);
        if (!ends)
            return at;
        long long upTo = at + std::countr_zero(ends);
        if (upTo > limit) {
            breakLine();
            // The segments after the first that fit on the new line go with
            // it, as the next stretch would place them; a line feed in the
            // first still ends the stretch with it, below.
            const long long room = width - indent - 1;
            if (room >= 0 && room < 64) {
                const uint64_t fitting = ends & ((uint64_t(2) << room) - 1);
                if (fitting) // the first is the lowest end there is
                    upTo = at + 63 - std::countl_zero(fitting);
            }
        } else {
            const uint64_t fitting = ends & ((uint64_t(2) << (limit - at)) - 1);
            upTo = at + 63 - std::countl_zero(fitting);
        }
        uint64_t feeds = lineFeeds & ((uint64_t(1) << (upTo - at)) - 1);
        if (feeds) {
            // Stop after the segment of the first line feed.
            const int first = std::countr_zero(feeds);
            upTo = at + std::countr_zero(ends & ~((uint64_t(2) << first) - 1));
            feeds &= (uint64_t(1) << (upTo - at)) - 1;
        }
        // The terminator's place is counted but not written.
        const std::size_t count = static_cast<std::size_t>((upTo < length ? upTo : length) - at);
        if (feeds && prefixLength) {
            // An inside line's marker starts each line: the bytes go on as
            // they stand, up to each line feed.
            std::size_t from = 0;
            for (; feeds; feeds &= feeds - 1) {
                const std::size_t feed = static_cast<std::size_t>(std::countr_zero(feeds));
                out.append(value + at + from, feed + 1 - from);
                lineStart();
                from = feed + 1;
            }
            out.append(value + at + from, count - from);
            column = indent;
        } else if (feeds) {
            out.appendWindowIndented(window, count, feeds, indent);
            column = indent;
        } else {
            out.appendWindow(window, count);
            column += upTo - at;
        }
        return upTo;
    }
#endif

    void write() {
        long long at = 0;
        while (at < end) {
#ifdef __SSE2__
            const long long reached = nextStretchInWindow(at);
            if (reached != at) {
                at = reached;
                continue;
            }
#endif
            at = nextStretch(at);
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
             out}
            .write();
    } else {
        out.append(value, valueLength);
        if (settings.outputMode != 2)
            out.put('\n');
    }
}

void writePrefixedEntry(BlockWriter& out, const char* prefix, std::size_t prefixLength,
                        const char* name, std::size_t nameLength, const char* value,
                        std::size_t valueLength, const FormatSettings& settings) {
    out.append(prefix, prefixLength);
    const long long width = settings.lineWidth - static_cast<long long>(prefixLength);
    const long long lineWidth = width > minimumPrefixedWidth ? width : minimumPrefixedWidth;
    long long column = 0;
    if (name) {
        out.append(name, nameLength);
        out.append(":  ", 3);
        column = static_cast<long long>(nameLength) + 3;
    } else {
        // A text alone starts its first line, however long its first word:
        // a line of the prefix alone would say nothing.
        std::size_t first = 0;
        while (first < valueLength && !isWhiteSpace(value[first]))
            ++first;
        while (first < valueLength && isWhiteSpace(value[first]) && value[first] != '\n')
            ++first;
        out.append(value, first);
        value += first;
        valueLength -= first;
        column = static_cast<long long>(first);
    }
    const long long length = static_cast<long long>(valueLength);
    if (settings.wordWrap && column < lineWidth && length >= lineWidth - column) {
        Wrap{value,  length, length + 1, lineWidth,   settings.wrapIndent,
             column, out,    prefix,     prefixLength}
            .write();
        return;
    }
    const char* at = value;
    const char* end = value + valueLength;
    while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
        const char* lineFeed = static_cast<const char*>(found);
        out.append(at, static_cast<std::size_t>(lineFeed + 1 - at));
        out.append(prefix, prefixLength);
        at = lineFeed + 1;
    }
    out.append(at, static_cast<std::size_t>(end - at));
    out.put('\n');
}

void writeListing(std::FILE* stream, int16_t count, const CgiVar* list,
                  const FormatSettings& settings, bool lookInside) {
    BlockWriter out(stream);
    writeListingHeader(out, count, settings);
    for (int i = 0; i < count; ++i) {
        const std::size_t valueLength = std::strlen(list[i].value);
        writeListingEntry(out, list[i].name, std::strlen(list[i].name), list[i].value, valueLength,
                          settings);
        if (lookInside)
            writeInsideLines(out, list[i].value, valueLength, settings);
    }
}

void writeUncookedBody(BlockWriter& out, const UncookedBody& body) {
    if (body.cutShort) {
        out.put('(');
        out.appendText(cutShortNote);
        out.appendText(")\n");
    }
    if (!body.type)
        return;
    out.put('(');
    out.appendText(notCookedNote);
    out.append(body.type, body.length);
    out.appendText(")\n");
}
