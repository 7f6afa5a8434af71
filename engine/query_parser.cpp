#include "query_parser.h"

#include "memory.h"
#include "report_error.h"
#include "white_space.h"

#include <cstring>

static const char parserCaption[] = "decodeandaccomodatedata";

void removeWhitespace(char* text) {
    char* write = text;
    for (const char* read = text;; ++read) {
        if (isWhiteSpace(*read))
            continue;
        *write++ = *read;
        if (*read == '\0')
            return;
    }
}

static int hexDigitValue(unsigned char c) {
    if (c <= 64 || c >= 128)
        return c - 48;
    return (c & 223) - 55; // clearing bit 5 makes a lower-case letter upper-case
}

unsigned char hexPairValue(const char* pair) {
    const int value = 16 * hexDigitValue(static_cast<unsigned char>(pair[0])) +
                      hexDigitValue(static_cast<unsigned char>(pair[1]));
    return static_cast<unsigned char>(value); // modulo 256
}

// "+" means a space even as one of the two bytes of an escape: %2+ is 2 and space.
static char plusAsSpace(char c) {
    return c == '+' ? ' ' : c;
}

std::size_t urlDecode(char* text, std::size_t length) {
    std::size_t write = 0;
    std::size_t read = 0;
    while (read < length) {
        if (text[read] == '%' && length - read > 2) {
            const char pair[2] = {plusAsSpace(text[read + 1]), plusAsSpace(text[read + 2])};
            text[write++] = static_cast<char>(hexPairValue(pair));
            read += 3;
        } else {
            text[write++] = plusAsSpace(text[read++]);
        }
    }
    return write;
}

void urlDecodeInPlace(char* text) {
    text[urlDecode(text, std::strlen(text))] = '\0';
}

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
    std::memmove(text, text + rest, length - rest + 1);
    return head;
}

void freeCgiVars(CgiVar* list, int count) {
    if (!list)
        return;
    for (int i = 0; i < count; ++i) {
        engineFree(list[i].name);
        engineFree(list[i].value);
    }
    engineFree(list);
}

// Every "&" ends a piece, and the end of the text ends one more when something
// follows the last "&".
static std::size_t countPieces(const char* text, std::size_t length) {
    if (length == 0)
        return 0;
    std::size_t ampersands = 0;
    for (const char* at = text;
         (at = static_cast<const char*>(std::memchr(at, '&', length - (at - text)))) != nullptr;
         ++at)
        ++ampersands;
    return text[length - 1] == '&' ? ampersands : ampersands + 1;
}

static char* copyText(const char* from, std::size_t length) {
    char* copy = static_cast<char*>(engineAlloc(length + 1));
    if (copy) {
        std::memcpy(copy, from, length);
        copy[length] = '\0';
    }
    return copy;
}

// Each piece is cut where it stands and decoded in place, and every name and
// value gets a buffer of its own size, so time and memory stay linear in the text.
CgiVar* decodeandaccomodatedata(char* text, int16_t* count) {
    const std::size_t length = std::strlen(text);
    const std::size_t pieces = countPieces(text, length);
    if (pieces > static_cast<std::size_t>(maxCgiVars)) {
        reportError(parserCaption, "too many variables: at most 32767 can be cooked at once");
        return nullptr;
    }
    CgiVar* cgivars = static_cast<CgiVar*>(engineAlloc(sizeof(CgiVar)));
    if (!cgivars) {
        reportError(parserCaption, "out of memory while trying to allocate memory for initial var");
        return nullptr;
    }
    if (pieces > 1) {
        CgiVar* all = static_cast<CgiVar*>(engineRealloc(cgivars, pieces * sizeof(CgiVar)));
        if (!all) {
            engineFree(cgivars);
            reportError(parserCaption,
                        "out of memory while trying to reallocate memory for cgivars");
            return nullptr;
        }
        cgivars = all;
    }

    int16_t made = 0;
    std::size_t start = 0;
    while (start < length) {
        char* piece = text + start;
        const char* ampersand = static_cast<const char*>(std::memchr(piece, '&', length - start));
        const std::size_t pieceLength =
            ampersand ? static_cast<std::size_t>(ampersand - piece) : length - start;
        const std::size_t next = start + pieceLength + (ampersand ? 1 : 0);

        std::size_t decoded = urlDecode(piece, pieceLength);
        // A decoded zero byte ends the piece's text.
        if (const char* zero = static_cast<const char*>(std::memchr(piece, '\0', decoded)))
            decoded = static_cast<std::size_t>(zero - piece);
        const char* equals = static_cast<const char*>(std::memchr(piece, '=', decoded));
        const std::size_t nameLength = equals ? static_cast<std::size_t>(equals - piece) : decoded;
        const std::size_t valueStart = equals ? nameLength + 1 : decoded;

        char* name = copyText(piece, nameLength);
        char* value = name ? copyText(piece + valueStart, decoded - valueStart) : nullptr;
        if (!value) {
            engineFree(name);
            freeCgiVars(cgivars, made);
            // What is left of the text is what followed the failed piece.
            std::memmove(text, text + next, length - next + 1);
            reportError(parserCaption,
                        "out of memory while trying to reallocate memory for cgivars");
            return nullptr;
        }
        cgivars[made].name = name;
        cgivars[made].value = value;
        ++made;
        start = next;
    }
    text[0] = '\0';
    *count = made;
    return cgivars;
}
