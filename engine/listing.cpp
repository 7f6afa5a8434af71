#include "listing.h"

#include "white_space.h"

#include <cstring>

static void writeSpaces(std::FILE* stream, int count) {
    for (int i = 0; i < count; ++i)
        std::putc(' ', stream);
}

// Writes value word by word from column nameLength + 3 on. A segment is a word
// with the white space after it; it moves to a new line when it does not fit.
static void writeWrapped(std::FILE* stream, const char* value, std::size_t nameLength,
                         const FormatSettings& settings) {
    const long long length = static_cast<long long>(std::strlen(value));
    const long long width = settings.lineWidth;
    const int indent = settings.wrapIndent;
    long long column = static_cast<long long>(nameLength) + 3;
    long long start = 0;
    long long scan = 0;
    bool last = false;
    while (scan <= length) {
        if (scan < length && !isWhiteSpace(value[scan])) {
            ++scan;
            continue;
        }
        while (scan < length && isWhiteSpace(value[scan]))
            ++scan;
        if (scan == length)
            scan = length + 1; // the last segment counts the terminator's place too
        const long long segment = scan - start;
        if (segment > width - column - 1) {
            std::putc('\n', stream);
            writeSpaces(stream, indent);
            column = indent;
        }
        column += segment;
        if (scan == length + 1)
            last = true;
        const long long end = last ? scan - 1 : scan;
        while (start < end) {
            const char* from = value + start;
            const char* lineFeed = static_cast<const char*>(
                std::memchr(from, '\n', static_cast<std::size_t>(end - start)));
            const std::size_t run = lineFeed ? static_cast<std::size_t>(lineFeed - from) + 1
                                             : static_cast<std::size_t>(end - start);
            std::fwrite(from, 1, run, stream);
            start += static_cast<long long>(run);
            if (lineFeed) {
                writeSpaces(stream, indent);
                column = indent;
            }
        }
    }
    std::putc('\n', stream);
}

void writeListing(std::FILE* stream, int16_t count, const CgiVar* list,
                  const FormatSettings& settings) {
    if (settings.showTotal && settings.outputMode == 0)
        std::fprintf(stream, "Total parameters: %d\n\n", count);
    for (int i = 0; i < count; ++i) {
        const CgiVar& var = list[i];
        const std::size_t nameLength = std::strlen(var.name);
        if (settings.outputMode == 0) {
            std::fputs(var.name, stream);
            std::fputs(":  ", stream);
        }
        // Compared unsigned: a name longer than lineWidth - 3 makes the room wrap
        // around to a huge number, so its value is never wrapped.
        const uint32_t room =
            static_cast<uint32_t>(settings.lineWidth) - static_cast<uint32_t>(nameLength) - 3u;
        const bool wrapped = settings.wordWrap &&
                             static_cast<uint32_t>(std::strlen(var.value)) >= room &&
                             settings.outputMode == 0;
        if (wrapped) {
            writeWrapped(stream, var.value, nameLength, settings);
        } else {
            std::fputs(var.value, stream);
            if (settings.outputMode != 2)
                std::putc('\n', stream);
        }
    }
}
