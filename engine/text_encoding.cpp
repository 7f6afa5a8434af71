#include "text_encoding.h"

// One pass, as a decoder of UTF-8 would make it: every lead byte says how many
// continuation bytes follow and which range the second byte must lie in, which
// rules out overlong forms, surrogates and code points above U+10FFFF at once.
bool isStrictUtf8(const char* bytes, std::size_t length) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = at + length;
    while (at < end) {
        const unsigned char lead = *at++;
        if (lead < 0x80)
            continue;
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0)
                low = 0xA0; // below: overlong
            else if (lead == 0xED)
                high = 0x9F; // above: a surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90; // below: overlong
            else if (lead == 0xF4)
                high = 0x8F; // above: past U+10FFFF
        } else {
            return false; // a continuation byte, C0, C1 or F5 and above
        }
        if (end - at < more)
            return false;
        if (*at < low || *at > high)
            return false;
        for (int i = 1; i < more; ++i)
            if (at[i] < 0x80 || at[i] > 0xBF)
                return false;
        at += more;
    }
    return true;
}

bool showsAsUtf8(const char* bytes, std::size_t length) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < length && at[i] < 0x80)
        ++i;
    return i < length && isStrictUtf8(bytes + i, length - i);
}

TextEncoding encodingOf(const char* bytes, std::size_t length) {
    return showsAsUtf8(bytes, length) ? TextEncoding::utf8 : TextEncoding::codePage;
}

ByteOrderMark byteOrderMarkOf(const char* bytes, std::size_t length) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    if (length >= 3 && at[0] == 0xEF && at[1] == 0xBB && at[2] == 0xBF)
        return ByteOrderMark::utf8;
    if (length >= 2 && at[0] == 0xFF && at[1] == 0xFE)
        return ByteOrderMark::utf16LittleEndian;
    if (length >= 2 && at[0] == 0xFE && at[1] == 0xFF)
        return ByteOrderMark::utf16BigEndian;
    return ByteOrderMark::none;
}

std::size_t byteOrderMarkSize(ByteOrderMark mark) {
    switch (mark) {
    case ByteOrderMark::utf8:
        return 3;
    case ByteOrderMark::utf16LittleEndian:
    case ByteOrderMark::utf16BigEndian:
        return 2;
    case ByteOrderMark::none:
        break;
    }
    return 0;
}
