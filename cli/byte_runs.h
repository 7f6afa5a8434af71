// Runs of bytes that an output writes as they are, found sixteen at a time
// where SSE2 is there (every x86-64), a byte at a time elsewhere.
#pragma once

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// How many bytes from at on (of length) are not marked: marked(c) tells a
// byte, and marks(v), with SSE2, the sixteen bytes of v at once (a byte of
// ones for each).
template <typename Marked, typename Marks>
std::size_t unmarkedRun(const char* bytes, std::size_t at, std::size_t length, Marked marked,
                        [[maybe_unused]] Marks marks) {
    std::size_t end = at;
#ifdef __SSE2__
    while (length - end >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + end));
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(marks(v)));
        if (bits)
            return end + static_cast<std::size_t>(__builtin_ctz(bits)) - at;
        end += 16;
    }
#endif
    while (end < length && !marked(bytes[end]))
        ++end;
    return end - at;
}
