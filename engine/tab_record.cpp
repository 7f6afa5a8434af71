#include "tab_record.h"

#include "white_space.h"

void writeTabRecord(std::FILE* stream, int16_t count, const CgiVar* list) {
    // Bytes are gathered and written in blocks: a record can be many megabytes.
    char block[4096];
    std::size_t used = 0;
    auto put = [&](char c) {
        block[used++] = c;
        if (used == sizeof block) {
            std::fwrite(block, 1, used, stream);
            used = 0;
        }
    };
    for (int i = 0; i < count; ++i) {
        for (const char* at = list[i].value; *at; ++at)
            put(isWhiteSpace(*at) ? ' ' : *at);
        if (i + 1 < count)
            put('\t');
    }
    std::fwrite(block, 1, used, stream);
}
