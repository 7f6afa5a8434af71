#include "query_parser.h"

#include "memory.h"
#include "report_error.h"
#include "shuffled_decode.h"
#include "white_space.h"
#include "word_bytes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

static const char parserCaption[] = "decodeandaccomodatedata";

void removeWhitespace(char* text) {
    removeWhitespaceLength(text);
}

// Compacts in place: read runs ahead over the text while write marks the end of what is kept, so
// the result is never longer than the input. "a b" becomes "ab" and 2 is returned. The
// subtractions from length cannot wrap, because read never passes it.
std::size_t removeWhitespaceLength(char* text) {
    const std::size_t length = std::strlen(text);
    std::size_t read = 0;
    // Form text seldom holds white space: bytes before the first stay where they are.
#ifdef __SSE2__
    while (length - read >= 16 && !whiteBits16(text + read))
        read += 16;
#endif
    while (length - read >= wordSize && !whiteSpaceBytes(loadWord(text + read)))
        read += wordSize;
    std::size_t write = read;
    while (read < length) {
        if (length - read >= wordSize) {
            const Word word = loadWord(text + read);
            if (!whiteSpaceBytes(word)) {
                storeWord(text + write, word); // write < read: only bytes already read change
                read += wordSize;
                write += wordSize;
                continue;
            }
        }
        // Reached when the next word holds white space or fewer than wordSize bytes are left. One
        // byte is handled, then the word test is tried again from the following position.
        const char c = text[read++];
        if (!isWhiteSpace(c))
            text[write++] = c;
    }
    text[write] = '\0';
    return write;
}

// No check that c is a hex digit: other bytes get a number by the same arithmetic, possibly
// negative or above 15. "a" is 97, 97 & 223 is 65, giving 10; a space is 32 and gives -16; "G"
// gives 16.
static constexpr int hexDigitValue(int c) {
    if (c <= 64 || c >= 128)
        return c - 48;
    return (c & 223) - 55; // clearing bit 5 makes a lower-case letter upper-case
}

// Reads the two bytes as they stand, so a "+" here counts as 43 - 48 = -5. escapeValue differs in
// taking "+" as a space first.
unsigned char hexPairValue(const char* pair) {
    const int value = 16 * hexDigitValue(static_cast<unsigned char>(pair[0])) +
                      hexDigitValue(static_cast<unsigned char>(pair[1]));
    return static_cast<unsigned char>(value); // modulo 256
}

// "+" means a space even as one of the two bytes of an escape: %2+ is 2 and space.
static char plusAsSpace(char c) {
    return c == '+' ? ' ' : c;
}

// The digit value of every byte, modulo 256, with "+" already read as a space.
struct DigitTable {
    unsigned char digit[256];
};

// Built at compile time. Negative digit values wrap when stored, a space's -16 becoming 240, which
// does no harm because the escape's value is itself taken modulo 256.
static constexpr DigitTable makeDigitTable() {
    DigitTable table{};
    for (int c = 0; c < 256; ++c)
        table.digit[c] = static_cast<unsigned char>(hexDigitValue(c == '+' ? ' ' : c));
    return table;
}

static constexpr DigitTable digits = makeDigitTable();

// pair points just after the "%", and both bytes must be readable. "%2+" gives 16 * 2 + 240 = 272,
// which is 16 modulo 256, the same as 32 - 16.
static char escapeValue(const char* pair) {
    const int high = digits.digit[static_cast<unsigned char>(pair[0])];
    const int low = digits.digit[static_cast<unsigned char>(pair[1])];
    return static_cast<char>(16 * high + low);
}

// Works in place, since write never overtakes read. A "%" with fewer than two bytes after it is
// kept as a plain byte, so "a%4" stays "a%4". An escape that decodes to zero does not stop it,
// unlike in urlDecodeTo. No terminator is written.
std::size_t urlDecode(char* text, std::size_t length) {
    std::size_t write = 0;
    for (std::size_t read = 0; read < length;) {
        if (text[read] == '%' && length - read > 2) {
            text[write++] = escapeValue(text + read + 1);
            read += 3;
        } else {
            text[write++] = plusAsSpace(text[read++]);
        }
    }
    return write;
}

#ifndef __SSE2__
// The shift turns the top-bit mark of each matching byte into a 1, and the product puts 11 in just
// those bytes. 43 ^ 11 is 32, so each "+" becomes a space and the other bytes are left alone.
static Word plusesAsSpaces(Word word) {
    return word ^ ((bytesEqualTo(word, '+') >> 7) * ('+' ^ ' '));
}
#endif

// Copies count plain bytes, "+" read as a space, 32 at a time and at least 32,
// so that most runs take one pass: up to 32 bytes past count of both may be
// read or written.
static void copyPlain(char* out, const char* in, std::size_t count) {
    std::size_t i = 0;
    // The body runs even for a count of 0. The surplus bytes land beyond the caller's write
    // position and are overwritten by what comes next or lie past the returned length.
    do {
#ifdef __SSE2__
        const __m128i plus = _mm_set1_epi8('+');
        const __m128i plusToSpace = _mm_set1_epi8('+' ^ ' ');
        for (std::size_t k = 0; k < 32; k += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + k));
            const __m128i pluses = _mm_and_si128(_mm_cmpeq_epi8(bytes, plus), plusToSpace);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + k), _mm_xor_si128(bytes, pluses));
        }
#else
        for (std::size_t k = 0; k < 32; k += wordSize)
            storeWord(out + i + k, plusesAsSpaces(loadWord(in + i + k)));
#endif
        i += 32;
    } while (i < count);
}

// Bit i set for every "%" among the 64 bytes at block.
static uint64_t percentBits(const char* block) {
#ifdef __SSE2__
    const __m128i percent = _mm_set1_epi8('%');
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const unsigned found =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, percent)));
        bits |= static_cast<uint64_t>(found & 0xFFFF) << (16 * i);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i)
        bits |= static_cast<uint64_t>(block[i] == '%') << i;
    return bits;
#endif
}

// Where the processor has byte shuffles, whole blocks go 64 at a time, up to
// the first within 66 bytes of limit or, when the piece's end is not known
// yet, of its "&".
static PieceProgress shuffledBlocks(char* out, const char* in, std::size_t limit,
                                    bool untilAmpersand) {
    return canDecodeShuffled() ? decodeShuffledBlocks(out, in, limit, untilAmpersand)
                               : PieceProgress{};
}

// Escapes are found 64 bytes at a time and the plain runs between them copied
// in blocks. Those wide reads may go up to 96 bytes past where the block
// starts, and the copies' writes up to 32 past the run: as far as readable
// bytes of in allow (the text that follows the piece) they cover the piece to
// its end, and out then needs 32 bytes of room past length; the rest goes byte
// by byte. A "%" is an escape only with two bytes after it within length.
// Goes on from progress: read is at most the piece's length, but in a text
// that another program changed meanwhile, where nothing more is then read.
static std::size_t decodePiece(char* out, const char* in, std::size_t length, std::size_t readable,
                               PieceProgress progress) {
    std::size_t read = progress.read;
    std::size_t write = progress.write;
    std::size_t blocks = progress.blocks;
    // The "%" that can start an escape: those before the piece's last two bytes.
    const std::size_t escapesEnd = length > 2 ? length - 2 : 0;
    for (; blocks < length && blocks + 64 + 32 <= readable; blocks += 64) {
        uint64_t bits = percentBits(in + blocks);
        if (blocks + 64 > escapesEnd)
            bits &= escapesEnd > blocks ? ~uint64_t(0) >> (64 - (escapesEnd - blocks)) : 0;
        for (; bits; bits &= bits - 1) {
            const std::size_t at = blocks + static_cast<std::size_t>(std::countr_zero(bits));
            if (at < read)
                continue; // one of the two bytes of the escape before
            copyPlain(out + write, in + read, at - read);
            write += at - read;
            out[write] = escapeValue(in + at + 1);
            if (out[write] == '\0')
                return write;
            ++write;
            read = at + 3;
        }
    }
    const std::size_t covered = blocks < length ? blocks : length;
    if (read < covered) {
        copyPlain(out + write, in + read, covered - read);
        write += covered - read;
        read = covered;
    }
    while (read < length) {
        if (in[read] == '%' && length - read > 2) {
            out[write] = escapeValue(in + read + 1);
            if (out[write] == '\0')
                return write;
            ++write;
            read += 3;
        } else {
            out[write++] = plusAsSpace(in[read++]);
        }
    }
    return write;
}

std::size_t urlDecodeTo(char* out, const char* in, std::size_t length) {
    return decodePiece(out, in, length, length, shuffledBlocks(out, in, length, false));
}

void urlDecodeInPlace(char* text) {
    text[urlDecode(text, std::strlen(text))] = '\0';
}

// Returns what stands before the first separator in a new block, which the caller frees with
// engineFree, and shifts the rest to the start of text: "a=b" returns "a" and leaves "b". Without
// a separator the whole text is returned and text becomes empty. When memory fails, null is
// returned and text is unchanged.
char* splitAt(char* text, char separator) {
    const std::size_t length = std::strlen(text);
    char* head = static_cast<char*>(engineAlloc(length + 1));
    if (!head)
        return nullptr;
    const char* found = static_cast<const char*>(std::memchr(text, separator, length));
    const std::size_t headLength = found ? static_cast<std::size_t>(found - text) : length;
    std::memcpy(head, text, headLength);
    head[headLength] = '\0';
    const std::size_t rest = found ? headLength + 1 : length; // the separator goes to neither side
    // The two ranges overlap, hence memmove; the extra byte moves the terminator along.
    std::memmove(text, text + rest, length - rest + 1);
    return head;
}

// count must cover only entries whose name and value are both set, as each is freed without a look
// at the rest of the list.
void freeCgiVars(CgiVar* list, int count) {
    if (!list)
        return;
    for (int i = 0; i < count; ++i) {
        engineFree(list[i].name);
        engineFree(list[i].value);
    }
    engineFree(list);
}

static char* copyText(const char* from, std::size_t length) {
    char* copy = static_cast<char*>(engineAlloc(length + 1));
    if (copy) {
        std::memcpy(copy, from, length);
        copy[length] = '\0';
    }
    return copy;
}

static const char outOfMemoryForVars[] =
    "out of memory while trying to reallocate memory for cgivars";

// Empty pieces count too: "a&&b&" has 3 pieces, the longest 1 byte. An empty text has none.
PieceCount countPieces(const char* text, std::size_t length) {
    PieceCount counted{0, 0};
    std::size_t start = 0;
    while (start < length) {
        const void* ampersand = std::memchr(text + start, '&', length - start);
        const std::size_t end =
            ampersand ? static_cast<std::size_t>(static_cast<const char*>(ampersand) - text)
                      : length;
        if (end - start > counted.longest)
            counted.longest = end - start;
        ++counted.pieces;
        start = end + 1; // a final "&" adds no piece
    }
    return counted;
}

PieceTally tallyPieces(const char* text, std::size_t from, std::size_t to) {
    PieceTally tally;
    const auto ampersandAt = [&tally](std::size_t at) {
        if (tally.ampersands == 0)
            tally.first = at;
        else if (at - tally.last - 1 > tally.longest)
            tally.longest = at - tally.last - 1;
        tally.last = at;
        ++tally.ampersands;
    };
    std::size_t at = from;
    bool special = false; // white space or a zero byte seen
#ifdef __SSE2__
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i zero = _mm_setzero_si128();
    unsigned specialBits = 0;
    // Form text seldom holds a byte below 33: 64 bytes at a time, the exact
    // test only for those that do.
    const __m128i space = _mm_set1_epi8(' ');
    for (; to - at >= 64; at += 64) {
        __m128i bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 16 * i));
        const __m128i least =
            _mm_min_epu8(_mm_min_epu8(bytes[0], bytes[1]), _mm_min_epu8(bytes[2], bytes[3]));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(least, space), space))) {
            for (const __m128i& some : bytes)
                specialBits |= whiteBits(some) |
                               static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(some, zero)));
        }
        uint64_t found = 0;
        for (int i = 0; i < 4; ++i)
            found |= static_cast<uint64_t>(static_cast<unsigned>(
                         _mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], ampersand))))
                     << (16 * i);
        for (; found; found &= found - 1)
            ampersandAt(at + static_cast<std::size_t>(std::countr_zero(found)));
    }
    for (; to - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        specialBits |= whiteBits(bytes) |
                       static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        for (unsigned bits =
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ampersand)));
             bits; bits &= bits - 1)
            ampersandAt(at + static_cast<std::size_t>(std::countr_zero(bits)));
    }
    special = specialBits != 0;
#else
    Word specialBytes = 0;
    for (; to - at >= wordSize; at += wordSize) {
        const Word word = loadWord(text + at);
        specialBytes |= whiteSpaceBytes(word) | bytesEqualTo(word, 0);
        for (Word found = bytesEqualTo(word, '&'); found; found &= found - 1)
            ampersandAt(at + firstByte(found));
    }
    special = specialBytes != 0;
#endif
    for (; at < to; ++at) {
        special = special || isWhiteSpace(text[at]) || text[at] == '\0';
        if (text[at] == '&')
            ampersandAt(at);
    }
    tally.plain = !special;
    return tally;
}

// next must be the tally of the stretch that follows. The piece cut by the seam is measured from
// the last ampersand on one side to the first on the other: "ab&c" and "de&f" have them at 2 and
// 6, so "cde" is 6 - 2 - 1 = 3 bytes.
void joinTally(PieceTally& tally, const PieceTally& next) {
    tally.plain = tally.plain && next.plain;
    if (next.ampersands == 0)
        return;
    if (tally.ampersands == 0)
        tally.first = next.first;
    else if (next.first - tally.last - 1 > tally.longest)
        tally.longest = next.first - tally.last - 1;
    if (next.longest > tally.longest)
        tally.longest = next.longest;
    tally.last = next.last;
    tally.ampersands += next.ampersands;
}

// tally must cover the text from position 0 to length, since first serves as the first piece's
// length. For "ab&cde&f", 8 bytes with ampersands at 2 and 6, that gives 2 pieces, a third for the
// "f", and a longest of 3, as countPieces would find.
PieceCount countOfTally(const PieceTally& tally, std::size_t length) {
    if (tally.ampersands == 0)
        return {length ? std::size_t(1) : std::size_t(0), length};
    PieceCount counted{tally.ampersands, tally.first};
    if (tally.last + 1 < length)
        ++counted.pieces; // a final "&" adds no piece
    if (tally.longest > counted.longest)
        counted.longest = tally.longest;
    if (length - tally.last - 1 > counted.longest)
        counted.longest = length - tally.last - 1;
    return counted;
}

// The limit also keeps the int16_t count of a collected list from overflowing.
bool withinVarLimit(const PieceCount& counted) {
    if (counted.pieces <= static_cast<std::size_t>(maxCgiVars))
        return true;
    reportError(parserCaption, "too many variables: at most 32767 can be cooked at once");
    return false;
}

// Every piece is decoded into one block as long as the longest, so handing a
// variable on allocates nothing and a text's cost stays linear in its length.
bool decodeEachVar(const char* text, std::size_t length, const PieceCount& counted, VarTaker take,
                   void* context) {
    if (!withinVarLimit(counted))
        return false;
    // With room for decodePiece's wide writes past a piece.
    char* block = static_cast<char*>(engineAlloc(counted.longest + 1 + 32));
    if (!block) {
        reportError(parserCaption, outOfMemoryForVars);
        return false;
    }
    std::size_t start = 0;
    while (start < length) {
        const char* piece = text + start;
        const std::size_t readable = length - start;
        // A text that another program changes while it is decoded (the
        // tool's mapped file) may hold a piece longer than counted: it is cut
        // to the block, and the caller, which can tell the change, says so.
        // The blocks that end well before the "&" are decoded as it is sought.
        const PieceProgress progress =
            shuffledBlocks(block, piece, std::min(readable, counted.longest), true);
        const void* ampersand =
            std::memchr(piece + progress.blocks, '&', readable - progress.blocks);
        const std::size_t pieceLength = std::min(
            ampersand ? static_cast<std::size_t>(static_cast<const char*>(ampersand) - piece)
                      : readable,
            counted.longest);
        const std::size_t decoded = decodePiece(block, piece, pieceLength, readable, progress);
        const void* equals = std::memchr(block, '=', decoded);
        const std::size_t nameLength =
            equals ? static_cast<std::size_t>(static_cast<const char*>(equals) - block) : decoded;
        const std::size_t valueStart = equals ? nameLength + 1 : decoded;
        block[decoded] = '\0';
        block[nameLength] = '\0'; // where the "=" stood
        if (!take(context, block, nameLength, block + valueStart, decoded - valueStart)) {
            engineFree(block);
            return false;
        }
        start += pieceLength + 1;
    }
    engineFree(block);
    return true;
}

bool startCgiVars(CgiVarList& list, std::size_t count) {
    list = CgiVarList{};
    CgiVar* cgivars = static_cast<CgiVar*>(engineAlloc(sizeof(CgiVar)));
    if (!cgivars) {
        reportError(parserCaption, "out of memory while trying to allocate memory for initial var");
        return false;
    }
    if (count > 1) {
        CgiVar* all = static_cast<CgiVar*>(engineRealloc(cgivars, count * sizeof(CgiVar)));
        if (!all) {
            engineFree(cgivars);
            reportNoMemoryForVars();
            return false;
        }
        cgivars = all;
    }
    list.cgivars = cgivars;
    return true;
}

// Name and value in blocks of their own size.
bool keepCgiVar(CgiVarList& list, const char* name, std::size_t nameLength, const char* head,
                std::size_t headLength, const char* tail, std::size_t tailLength) {
    char* nameCopy = copyText(name, nameLength);
    char* valueCopy =
        nameCopy ? static_cast<char*>(engineAlloc(headLength + tailLength + 1)) : nullptr;
    if (!valueCopy) {
        engineFree(nameCopy);
        reportNoMemoryForVars();
        return false;
    }
    if (headLength)
        std::memcpy(valueCopy, head, headLength);
    if (tailLength)
        std::memcpy(valueCopy + headLength, tail, tailLength);
    valueCopy[headLength + tailLength] = '\0';
    list.cgivars[list.made].name = nameCopy;
    list.cgivars[list.made].value = valueCopy;
    ++list.made;
    return true;
}

bool keepEachVar(void* context, const char* name, std::size_t nameLength, const char* value,
                 std::size_t valueLength) {
    return keepCgiVar(*static_cast<CgiVarList*>(context), name, nameLength, value, valueLength,
                      nullptr, 0);
}

void reportNoMemoryForVars() {
    reportError(parserCaption, outOfMemoryForVars);
}

CgiVar* decodeandaccomodatedata(char* text, int16_t* count) {
    const std::size_t length = std::strlen(text);
    const PieceCount counted = countPieces(text, length);
    CgiVarList list;
    if (!withinVarLimit(counted) || !startCgiVars(list, counted.pieces))
        return nullptr;
    // The text is left as it was until the whole list stands.
    if (!decodeEachVar(text, length, counted, keepEachVar, &list)) {
        freeCgiVars(list.cgivars, list.made);
        return nullptr;
    }
    text[0] = '\0';
    *count = list.made;
    return list.cgivars;
}
