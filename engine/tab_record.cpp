/*
 * Turns white space in values into spaces and joins a list's values with TABs, using for each
 * value the routine that callers without a list use directly.
 */
#include "tab_record.h"

#include "white_space.h"
#include "word_bytes.h"

#include <cstring>

void writeTabValue(BlockWriter& out, const char* value, std::size_t length) {
    char word[wordSize];
    std::size_t at = 0;
    // Every white-space byte becomes a space, a word at a time.
    for (; length - at >= wordSize; at += wordSize) {
        const Word bytes = loadWord(value + at);
        const Word white = byteMask(whiteSpaceBytes(bytes));
        // A byte 0x09 (mask 0xFF) is cleared, then filled with 0x20; an "a" (mask 0) passes
        // unchanged.
        storeWord(word, (bytes & ~white) | (white & (everyByte * ' ')));
        out.append(word, wordSize);
    }
    for (; at < length; ++at)
        out.put(isWhiteSpace(value[at]) ? ' ' : value[at]);
}

void writeTabRecord(std::FILE* stream, int16_t count, const CgiVar* list) {
    BlockWriter out(stream);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out.put('\t');
        writeTabValue(out, list[i].value, std::strlen(list[i].value));
    }
}
