// Gathers output bytes in a block of its own and hands them to a stream in
// large writes: a listing of megabytes is built from many pieces of a few bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
    // The first count of the 64 bytes held in window; with room, all 64 are
    // stored at once and the bytes past count are overwritten by what follows.
    void appendWindow(const __m128i (&window)[4], std::size_t count) {
        if (sizeof block - used < 64) {
            alignas(16) char bytes[64];
            for (int i = 0; i < 4; ++i)
                _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 16 * i), window[i]);
            append(bytes, count);
            return;
        }
        for (int i = 0; i < 4; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + used + 16 * i), window[i]);
        used += count;
    }

    // The same, with indent spaces after each byte whose bit is set in after
    // (the line feeds of the window, up to count).
    void appendWindowIndented(const __m128i (&window)[4], std::size_t count, uint64_t after,
                              int indent) {
        alignas(16) char bytes[128];
        for (int i = 0; i < 4; ++i)
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 16 * i), window[i]);
        // Each stretch is stored 64 bytes wide and its spaces 16 wide: room
        // for 64 stretches of 64 bytes and their spaces will do.
        if (indent < 0 || indent > 16 || sizeof block - used < 64 * (64 + 16)) {
            std::size_t from = 0;
            for (; after; after &= after - 1) {
                const std::size_t feed = static_cast<std::size_t>(std::countr_zero(after));
                append(bytes + from, feed + 1 - from);
                spaces(indent);
                from = feed + 1;
            }
            append(bytes + from, count - from);
            return;
        }
        const __m128i blanks = _mm_set1_epi8(' ');
        std::size_t from = 0;
        for (; after; after &= after - 1) {
            const std::size_t feed = static_cast<std::size_t>(std::countr_zero(after));
            std::memcpy(block + used, bytes + from, 64);
            used += feed + 1 - from;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + used), blanks);
            used += static_cast<std::size_t>(indent);
            from = feed + 1;
        }
        std::memcpy(block + used, bytes + from, 64);
        used += count - from;
    }
#endif

    void appendText(const char* text) {
        append(text, std::strlen(text));
    }

    void spaces(int count) {
#ifdef __SSE2__
        if (count <= 16 && sizeof block - used >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + used), _mm_set1_epi8(' '));
            used += static_cast<std::size_t>(count > 0 ? count : 0);
            return;
        }
#endif
        static const char blanks[] = "                                ";
        for (; count > 0; count -= static_cast<int>(sizeof blanks - 1))
            append(blanks, count < static_cast<int>(sizeof blanks - 1)
                               ? static_cast<std::size_t>(count)
                               : sizeof blanks - 1);
    }

    // Drops what has not been handed on yet: a failed output writes no more.
    void discard() {
        used = 0;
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
