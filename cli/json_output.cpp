#include "json_output.h"

#include "json_inside.h"

#include "byte_runs.h"

namespace {

// The length of the well-formed UTF-8 sequence that starts bytes (of left
// bytes, at least one), or minus the length of its maximal subpart: the
// longest start of a well-formed sequence, or the first byte alone.
int sequenceAt(const unsigned char* bytes, std::size_t left) {
    const unsigned lead = bytes[0];
    int following;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
    } else if (lead == 0xE0) {
        following = 2;
        low = 0xA0; // no overlong form
    } else if (lead == 0xED) {
        following = 2;
        high = 0x9F; // no surrogate
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        following = 2;
    } else if (lead == 0xF0) {
        following = 3;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        following = 3;
    } else if (lead == 0xF4) {
        following = 3;
        high = 0x8F; // nothing above U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i <= following; ++i) {
        if (static_cast<std::size_t>(i) >= left || bytes[i] < low || bytes[i] > high)
            return -i;
        low = 0x80;
        high = 0xBF;
    }
    return following + 1;
}

// A byte that cannot stand in a JSON string as it is, or is not ASCII.
bool special(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
}

// A byte as an escape: its short one where JSON has one, else \u00XX.
void writeEscape(BlockWriter& out, unsigned char c) {
    static const char shortEscapes[][2] = {{'"', '"'},  {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'},
                                           {'\n', 'n'}, {'\r', 'r'},  {'\t', 't'}};
    static const char hex[] = "0123456789abcdef";
    out.put('\\');
    for (const auto& escape : shortEscapes) {
        if (c == static_cast<unsigned char>(escape[0])) {
            out.put(escape[1]);
            return;
        }
    }
    out.append("u00", 3);
    out.put(hex[c >> 4]);
    out.put(hex[c & 15]);
}

// How many bytes from at on are plain: ASCII that a string holds as it is.
std::size_t plainRun(const char* bytes, std::size_t at, std::size_t length) {
    return unmarkedRun(
        bytes, at, length, [](char c) { return special(static_cast<unsigned char>(c)); },
        [](auto v) {
#ifdef __SSE2__
            // Signed: the bytes of 128 and above are below 0x20 too.
            return _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
#else
            return v;
#endif
        });
}

} // namespace

// The characters of a JSON string, without its quotes; false when a
// sequence was replaced.
static bool writeJsonCharacters(BlockWriter& out, const char* text, std::size_t length) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    bool wellFormed = true;
    std::size_t kept = 0; // the bytes before it are written; those from it on are as they stand
    for (std::size_t at = 0; at < length;) {
        at += plainRun(text, at, length);
        if (at == length)
            break;
        const int sequence = bytes[at] < 0x80 ? 0 : sequenceAt(bytes + at, length - at);
        if (sequence > 0) { // a well-formed letter stays with the bytes around it
            at += static_cast<std::size_t>(sequence);
            continue;
        }
        out.append(text + kept, at - kept);
        if (sequence == 0) {
            writeEscape(out, bytes[at++]);
        } else {
            out.append("\xEF\xBF\xBD", 3); // U+FFFD
            at += static_cast<std::size_t>(-sequence);
            wellFormed = false;
        }
        kept = at;
    }
    out.append(text + kept, length - kept);
    return wellFormed;
}

bool writeJsonString(BlockWriter& out, const char* text, std::size_t length) {
    out.put('"');
    const bool wellFormed = writeJsonCharacters(out, text, length);
    out.put('"');
    return wellFormed;
}

void writeBase64String(BlockWriter& out, const char* text, std::size_t length) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    out.put('"');
    std::size_t at = 0;
    for (; length - at >= 3; at += 3) {
        const unsigned group = bytes[at] << 16 | bytes[at + 1] << 8 | bytes[at + 2];
        const char four[4] = {digits[group >> 18], digits[group >> 12 & 63],
                              digits[group >> 6 & 63], digits[group & 63]};
        out.append(four, 4);
    }
    if (length - at == 1) {
        const unsigned group = bytes[at] << 16;
        const char four[4] = {digits[group >> 18], digits[group >> 12 & 63], '=', '='};
        out.append(four, 4);
    } else if (length - at == 2) {
        const unsigned group = bytes[at] << 16 | bytes[at + 1] << 8;
        const char four[4] = {digits[group >> 18], digits[group >> 12 & 63],
                              digits[group >> 6 & 63], '='};
        out.append(four, 4);
    }
    out.put('"');
}

void writeJsonObjectStart(BlockWriter& out, bool first) {
    out.appendText(first ? "\n{" : ",\n{");
}

void writeJsonTextMember(BlockWriter& out, const char* key, bool first, const char* bytes,
                         std::size_t length) {
    if (!first)
        out.append(", ", 2);
    out.put('"');
    out.appendText(key);
    out.append("\": ", 3);
    if (writeJsonString(out, bytes, length))
        return;
    out.append(", \"", 3);
    out.appendText(key);
    out.appendText("_bytes\": ");
    writeBase64String(out, bytes, length);
}

void writeJsonObjectEnd(BlockWriter& out) {
    out.put('}');
}

void writeJsonVar(BlockWriter& out, bool first, const char* name, std::size_t nameLength,
                  const char* value, std::size_t valueLength, bool inside) {
    writeJsonObjectStart(out, first);
    writeJsonTextMember(out, "name", true, name, nameLength);
    writeJsonTextMember(out, "value", false, value, valueLength);
    if (inside)
        writeJsonInside(out, value, valueLength);
    writeJsonObjectEnd(out);
}

void writeJsonStart(BlockWriter& out) {
    out.put('[');
}

void writeJsonNote(BlockWriter& out, bool first, const char* prefix, const char* text,
                   std::size_t length) {
    writeJsonObjectStart(out, first);
    out.appendText("\"note\": \"");
    out.appendText(prefix);
    writeJsonCharacters(out, text, length);
    out.put('"');
    writeJsonObjectEnd(out);
}

void writeJsonEnd(BlockWriter& out, bool empty) {
    out.appendText(empty ? "]\n" : "\n]\n");
}
