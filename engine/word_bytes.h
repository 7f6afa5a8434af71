// Tests on all the bytes of a machine word at once, for the loops that run over
// megabytes of text. Each test returns a word with the top bit of every byte that
// passes set and no other bit; a byte never disturbs its neighbours.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "byte order of x86");

using Word = std::size_t;

inline constexpr std::size_t wordSize = sizeof(Word);
inline constexpr Word everyByte = ~Word(0) / 255; // 0x0101...
inline constexpr Word topBits = everyByte * 0x80;
inline constexpr Word lowBits = everyByte * 0x7F;

inline Word loadWord(const char* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

inline void storeWord(char* at, Word word) {
    std::memcpy(at, &word, sizeof word);
}

inline Word bytesEqualTo(Word word, unsigned char byte) {
    const Word diff = word ^ (everyByte * byte);
    // A byte's low seven bits plus 0x7F reach its top bit unless they are all zero.
    return ~(((diff & lowBits) + lowBits) | diff | lowBits);
}

// The bytes 9 to 13 and 32.
inline Word whiteSpaceBytes(Word word) {
    // With its top bit set, a byte minus n keeps the top bit exactly when its low
    // seven bits are n or more, and never borrows from the next byte.
    const Word raised = word | topBits;
    const Word atLeast9 = (raised - everyByte * 9) & topBits;
    const Word atLeast14 = (raised - everyByte * 14) & topBits;
    return (atLeast9 & ~atLeast14 & ~word & topBits) | bytesEqualTo(word, 32);
}

// Position of the first byte that passed a test; the mask must not be zero.
inline std::size_t firstByte(Word mask) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

// A whole byte of ones for every byte that passed.
inline Word byteMask(Word mask) {
    return (mask >> 7) * 0xFF;
}

#ifdef __SSE2__
// Bit i set when byte i of v is white space.
inline unsigned whiteBits(__m128i v) {
    const __m128i fromTab = _mm_sub_epi8(v, _mm_set1_epi8(9));
    const __m128i tabToReturn = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8(4)), fromTab);
    const __m128i space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(tabToReturn, space)));
}
#endif

#ifdef __SSE2__
// The same for the sixteen bytes at bytes.
inline unsigned whiteBits16(const char* bytes) {
    return whiteBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}
#endif
