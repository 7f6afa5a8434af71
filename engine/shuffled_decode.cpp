#include "shuffled_decode.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cstdint>
#include <immintrin.h>

bool canDecodeShuffled() {
    // Asked once; the start-up code that answers may not have run yet when
    // the first call comes from another's static initialisation.
    static const bool can =
        (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"));
    return can;
}

namespace {

// For each set of bytes of an 8-byte lane to keep, the shuffle that gathers
// them at its start.
struct Gathers {
    alignas(8) unsigned char index[256][8];
};

constexpr Gathers makeGathers() {
    Gathers gathers{};
    for (int keep = 0; keep < 256; ++keep) {
        int placed = 0;
        for (int i = 0; i < 8; ++i) {
            if (keep >> i & 1)
                gathers.index[keep][placed++] = static_cast<unsigned char>(i);
        }
        for (; placed < 8; ++placed)
            gathers.index[keep][placed] = 0x80; // a zero, past what is written
    }
    return gathers;
}

constexpr Gathers gathers = makeGathers();

// The digit value of each byte as the piece's decoding takes it: "+" read as
// a space; above "@" and below 128 a letter, case ignored; else a digit.
__attribute__((target("ssse3,popcnt"))) __m128i digitValues(__m128i bytes) {
    const __m128i pluses = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+'));
    bytes = _mm_xor_si128(bytes, _mm_and_si128(pluses, _mm_set1_epi8('+' ^ ' ')));
    // Signed, 128 and above are below "@".
    const __m128i letters = _mm_cmpgt_epi8(bytes, _mm_set1_epi8('@'));
    const __m128i asLetter =
        _mm_sub_epi8(_mm_and_si128(bytes, _mm_set1_epi8(char(0xDF))), _mm_set1_epi8(55));
    const __m128i asDigit = _mm_sub_epi8(bytes, _mm_set1_epi8(48));
    return _mm_or_si128(_mm_and_si128(letters, asLetter), _mm_andnot_si128(letters, asDigit));
}

} // namespace

__attribute__((target("ssse3,popcnt"))) PieceProgress
decodeShuffledBlocks(char* out, const char* in, std::size_t limit, bool untilAmpersand) {
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t blocks = 0;
    const __m128i percent = _mm_set1_epi8('%');
    const __m128i plus = _mm_set1_epi8('+');
    const __m128i plusToSpace = _mm_set1_epi8('+' ^ ' ');
    const __m128i highNibble = _mm_set1_epi8(char(0xF0));
    const __m128i ampersand = _mm_set1_epi8('&');
    for (; blocks + 66 <= limit; blocks += 64) {
        const char* block = in + blocks;
        __m128i bytes[5]; // the last: the block's last 14 bytes and the 2 after
        uint64_t percents = 0;
        for (int i = 0; i < 4; ++i) {
            bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
            percents |= static_cast<uint64_t>(static_cast<unsigned>(
                            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], percent))))
                        << (16 * i);
        }
        bytes[4] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 50));
        if (untilAmpersand) {
            __m128i ampersands = _mm_cmpeq_epi8(bytes[4], ampersand);
            for (int i = 0; i < 4; ++i)
                ampersands = _mm_or_si128(ampersands, _mm_cmpeq_epi8(bytes[i], ampersand));
            if (_mm_movemask_epi8(ampersands))
                break;
        }
        // The block's first bytes may close the escape before it.
        const uint64_t covered = (uint64_t(1) << (read - blocks)) - 1;
        uint64_t starts = percents & ~covered;
        if (starts & ((starts << 1) | (starts << 2))) {
            // A "%" among the two bytes of an escape starts none: in turn.
            uint64_t left = starts;
            starts = 0;
            while (left) {
                const uint64_t first = left & (~left + 1);
                starts |= first;
                left &= ~(first | first << 1 | first << 2);
            }
        }
        if (!starts && !covered) {
            // No escape: the bytes as they are, "+" a space.
            for (int i = 0; i < 4; ++i) {
                const __m128i spaces = _mm_and_si128(_mm_cmpeq_epi8(bytes[i], plus), plusToSpace);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + write + 16 * i),
                                 _mm_xor_si128(bytes[i], spaces));
            }
            write += 64;
            read = blocks + 64;
            continue;
        }
        // Each place takes its own byte, or at an escape's start the value of
        // the two after it; the rest of the escape is then dropped.
        // The digit values of the bytes one and two places on: the second
        // are the first moved by a place, but for the block's last.
        __m128i digits[5];
        for (int i = 0; i < 4; ++i)
            digits[i] =
                digitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 1)));
        digits[4] = digitValues(bytes[4]);
        __m128i values[4];
        uint64_t zeros = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i high = digits[i];
            const __m128i low = i < 3 ? _mm_alignr_epi8(digits[i + 1], digits[i], 1) : digits[4];
            const __m128i value =
                _mm_add_epi8(_mm_and_si128(_mm_slli_epi16(high, 4), highNibble), low);
            zeros |= static_cast<uint64_t>(static_cast<unsigned>(
                         _mm_movemask_epi8(_mm_cmpeq_epi8(value, _mm_setzero_si128()))))
                     << (16 * i);
            // A "%" that starts no escape is dropped, so every "%" may take a value.
            const __m128i escapes = _mm_cmpeq_epi8(bytes[i], percent);
            const __m128i spaces = _mm_and_si128(_mm_cmpeq_epi8(bytes[i], plus), plusToSpace);
            values[i] = _mm_or_si128(_mm_and_si128(escapes, value),
                                     _mm_andnot_si128(escapes, _mm_xor_si128(bytes[i], spaces)));
        }
        if (zeros & starts)
            break; // the byte-wise decoding ends the piece there
        // An escape's bytes past the block are the next one's to drop (read).
        const uint64_t kept = ~(covered | starts << 1 | starts << 2);
        for (int i = 0; i < 4; ++i) {
            const unsigned low = static_cast<unsigned>(kept >> (16 * i)) & 0xFF;
            const unsigned high = static_cast<unsigned>(kept >> (16 * i + 8)) & 0xFF;
            const __m128i lowGather =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gathers.index[low]));
            const __m128i highGather =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gathers.index[high]));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + write),
                             _mm_shuffle_epi8(values[i], lowGather));
            write += static_cast<std::size_t>(_mm_popcnt_u32(low));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + write),
                             _mm_shuffle_epi8(_mm_srli_si128(values[i], 8), highGather));
            write += static_cast<std::size_t>(_mm_popcnt_u32(high));
        }
        // An escape among the last two places reaches into the next block.
        read = blocks + 64 + (starts >> 63 ? 2 : (starts >> 62 & 1));
    }
    return {read, write, blocks};
}

#else

bool canDecodeShuffled() {
    return false;
}

PieceProgress decodeShuffledBlocks(char*, const char*, std::size_t, bool) {
    return {};
}

#endif
