// Gathers output bytes in a block of its own and hands them to a stream in
// large writes: a listing of megabytes is built from many pieces of a few bytes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

struct BlockWriter {
    explicit BlockWriter(std::FILE* target) : stream(target) {}
    ~BlockWriter() { flush(); }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void put(char c) {
        if (used == sizeof block)
            flush();
        block[used++] = c;
    }

    void append(const char* bytes, std::size_t count) {
        if (count > sizeof block - used) {
            flush();
            if (count >= sizeof block) {
                std::fwrite(bytes, 1, count, stream);
                return;
            }
        }
        std::memcpy(block + used, bytes, count);
        used += count;
    }

    void appendText(const char* text) { append(text, std::strlen(text)); }

    void spaces(int count) {
        static const char blanks[] = "                                ";
        for (; count > 0; count -= static_cast<int>(sizeof blanks - 1))
            append(blanks, count < static_cast<int>(sizeof blanks - 1)
                               ? static_cast<std::size_t>(count)
                               : sizeof blanks - 1);
    }

    void flush() {
        if (used)
            std::fwrite(block, 1, used, stream);
        used = 0;
    }

    std::FILE* stream;
    std::size_t used = 0;
    char block[64 * 1024];
};
