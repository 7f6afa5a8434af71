#include "tab_record.h"

#include "block_writer.h"
#include "white_space.h"
#include "word_bytes.h"

#include <cstring>

void writeTabRecord(std::FILE* stream, int16_t count, const CgiVar* list) {
    BlockWriter out(stream);
    char word[wordSize];
    for (int i = 0; i < count; ++i) {
        const char* value = list[i].value;
        const std::size_t length = std::strlen(value);
        std::size_t at = 0;
        // Every white-space byte becomes a space, a word at a time.
        for (; length - at >= wordSize; at += wordSize) {
            const Word bytes = loadWord(value + at);
            const Word white = byteMask(whiteSpaceBytes(bytes));
            storeWord(word, (bytes & ~white) | (white & (everyByte * ' ')));
            out.append(word, wordSize);
        }
        for (; at < length; ++at)
            out.put(isWhiteSpace(value[at]) ? ' ' : value[at]);
        if (i + 1 < count)
            out.put('\t');
    }
}
