// The conversions themselves, by the kernel's MultiByteToWideChar and
// WideCharToMultiByte, which Windows XP has with every flag used here.
#include "memory.h"
#include "text_encoding.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include <windef.h>
// (after windef.h, which defines its types)
#include <winbase.h>
#include <winnls.h>

namespace {

UINT codePageOf(TextEncoding encoding) {
    return encoding == TextEncoding::utf8 ? CP_UTF8 : CP_ACP;
}

// One letter a byte; returns the units written, one a byte.
std::size_t widenLatin1(const char* bytes, std::size_t length, wchar_t* letters) {
    for (std::size_t at = 0; at < length; ++at)
        letters[at] = static_cast<unsigned char>(bytes[at]);
    return length;
}

// The calls count in int: a longer text than that is more than memory holds.
bool fitsInt(std::size_t length) {
    return length < static_cast<std::size_t>(INT_MAX);
}

} // namespace

TextEncoding shownEncodingOf(const char* bytes, std::size_t length) {
    std::size_t at = 0;
    while (at < length && static_cast<unsigned char>(bytes[at]) < 0x80)
        ++at;
    if (at == length)
        return TextEncoding::codePage; // ASCII reads the same in every one
    if (isStrictUtf8(bytes + at, length - at))
        return TextEncoding::utf8;
    // A piece at a time through buffers of its own: a check that allocates
    // nothing cannot fail for want of memory. A piece ends between two
    // characters, never after a byte that leads a pair.
    constexpr std::size_t piece = 1024;
    wchar_t letters[piece];
    char back[2 * piece];
    while (at < length) {
        std::size_t end = at;
        while (end < length && end - at < piece - 1)
            end += IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(bytes[end])) ? 2 : 1;
        if (end > length)
            return TextEncoding::latin1; // a lead byte at the very end
        const int size = static_cast<int>(end - at);
        const int units =
            MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes + at, size, letters, piece);
        BOOL usedDefault = FALSE;
        const int written = units > 0
                                ? WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, letters, units,
                                                      back, sizeof back, nullptr, &usedDefault)
                                : 0;
        if (units <= 0 || usedDefault || written != size || std::memcmp(back, bytes + at, end - at))
            return TextEncoding::latin1;
        at = end;
    }
    return TextEncoding::codePage;
}

wchar_t* widenText(const char* bytes, std::size_t length, TextEncoding encoding,
                   std::size_t* wideLength) {
    *wideLength = 0;
    if (!fitsInt(length))
        return nullptr;
    if (encoding == TextEncoding::latin1) {
        auto* wide = static_cast<wchar_t*>(engineAlloc((length + 1) * sizeof(wchar_t)));
        *wideLength = length;
        if (wide)
            wide[widenLatin1(bytes, length, wide)] = L'\0';
        return wide;
    }
    const UINT codePage = codePageOf(encoding);
    const int count =
        length == 0 ? 0
                    : MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length), nullptr, 0);
    // Every byte gives at most one UTF-16 unit, so a failed count is an
    // impossible text, taken as empty.
    const std::size_t units = count > 0 ? static_cast<std::size_t>(count) : 0;
    auto* wide = static_cast<wchar_t*>(engineAlloc((units + 1) * sizeof(wchar_t)));
    *wideLength = units;
    if (!wide)
        return nullptr;
    if (units > 0)
        MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length), wide,
                            static_cast<int>(units));
    wide[units] = L'\0';
    return wide;
}

std::size_t widenTextInto(const char* bytes, std::size_t length, TextEncoding encoding,
                          wchar_t* buffer, std::size_t room) {
    if (room == 0)
        return 0;
    if (encoding == TextEncoding::latin1) {
        const std::size_t units = length < room ? widenLatin1(bytes, length, buffer) : 0;
        buffer[units] = L'\0';
        return units;
    }
    int count = 0;
    if (length > 0 && fitsInt(length) && fitsInt(room))
        count = MultiByteToWideChar(codePageOf(encoding), 0, bytes, static_cast<int>(length),
                                    buffer, static_cast<int>(room - 1));
    const std::size_t units = count > 0 ? static_cast<std::size_t>(count) : 0;
    buffer[units] = L'\0';
    return units;
}

char* narrowText(const wchar_t* text, std::size_t length, TextEncoding encoding,
                 std::size_t* byteLength, bool* lossless) {
    *byteLength = 0;
    *lossless = true;
    if (!fitsInt(length))
        return nullptr;
    if (encoding == TextEncoding::latin1) {
        auto* narrow = static_cast<char*>(engineAlloc(length + 1));
        *byteLength = length;
        if (!narrow)
            return nullptr;
        for (std::size_t at = 0; at < length; ++at) {
            *lossless = *lossless && text[at] <= 0xFF;
            narrow[at] = text[at] <= 0xFF ? static_cast<char>(text[at]) : '?';
        }
        narrow[length] = '\0';
        return narrow;
    }
    const UINT codePage = codePageOf(encoding);
    // Best fit would put a look-alike for a letter the code page lacks, and say
    // nothing; without it the default character stands in and is told. UTF-8
    // takes neither the flag nor the question.
    const DWORD flags = encoding == TextEncoding::codePage ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL usedDefault = FALSE;
    BOOL* askDefault = encoding == TextEncoding::codePage ? &usedDefault : nullptr;
    const int count = length == 0
                          ? 0
                          : WideCharToMultiByte(codePage, flags, text, static_cast<int>(length),
                                                nullptr, 0, nullptr, askDefault);
    const std::size_t bytes = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (length > 0 && bytes == 0)
        *lossless = false;
    auto* narrow = static_cast<char*>(engineAlloc(bytes + 1));
    *byteLength = bytes;
    if (!narrow)
        return nullptr;
    if (bytes > 0)
        WideCharToMultiByte(codePage, flags, text, static_cast<int>(length), narrow,
                            static_cast<int>(bytes), nullptr, askDefault);
    narrow[bytes] = '\0';
    if (usedDefault)
        *lossless = false;
    return narrow;
}

namespace {

wchar_t* widenUtf16(const char* bytes, std::size_t length, bool bigEndian, std::size_t* units) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t count = 0;
    const auto unitAt = [&](std::size_t index) {
        const unsigned first = at[2 * index], second = at[2 * index + 1];
        return static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    while (count < length / 2 && unitAt(count) != 0)
        ++count;
    *units = count;
    auto* text = static_cast<wchar_t*>(engineAlloc((count + 1) * sizeof(wchar_t)));
    if (!text)
        return nullptr;
    for (std::size_t index = 0; index < count; ++index)
        text[index] = unitAt(index);
    text[count] = L'\0';
    return text;
}

} // namespace

MarkedText widenMarkedText(ByteOrderMark mark, const char* bytes, std::size_t length,
                           wchar_t** letters, std::size_t* units) {
    *letters = nullptr;
    *units = 0;
    switch (mark) {
    case ByteOrderMark::none:
        return MarkedText::asBytes;
    case ByteOrderMark::utf8: {
        // Up to the first zero byte, as every text of the window. What is not
        // UTF-8 after all keeps its bytes.
        const std::size_t bytesUpToZero = strnlen(bytes, length);
        if (!isStrictUtf8(bytes, bytesUpToZero))
            return MarkedText::asBytes;
        *letters = widenText(bytes, bytesUpToZero, TextEncoding::utf8, units);
        break;
    }
    case ByteOrderMark::utf16LittleEndian:
    case ByteOrderMark::utf16BigEndian:
        *letters = widenUtf16(bytes, length, mark == ByteOrderMark::utf16BigEndian, units);
        break;
    }
    return *letters ? MarkedText::letters : MarkedText::noMemory;
}

char* narrowPath(const wchar_t* path) {
    std::size_t bytes = 0;
    bool lossless = true;
    return narrowText(path, std::wcslen(path), TextEncoding::utf8, &bytes, &lossless);
}

bool widenPathAsGivenInto(const char* path, wchar_t* buffer, std::size_t room) {
    if (room == 0)
        return false;
    buffer[0] = L'\0';
    const std::size_t length = std::strlen(path);
    if (!isStrictUtf8(path, length) || !fitsInt(length) || !fitsInt(room))
        return false;
    if (length == 0)
        return true;
    const int units = MultiByteToWideChar(CP_UTF8, 0, path, static_cast<int>(length), buffer,
                                          static_cast<int>(room - 1));
    if (units <= 0) { // too long for the buffer
        buffer[0] = L'\0';
        return false;
    }
    buffer[units] = L'\0';
    return true;
}

bool narrowPathInto(const wchar_t* path, char* buffer, std::size_t room) {
    if (room == 0 || !fitsInt(room))
        return false;
    // The terminator is converted with the rest (length -1).
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, buffer, static_cast<int>(room), nullptr,
                            nullptr) <= 0) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

std::size_t narrowPathSize(const wchar_t* path) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}
