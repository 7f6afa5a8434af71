#include "memory.h"
#include "text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
    const char* what;
    std::string bytes;
    bool strict;
    bool shownAsUtf8;
};

class Utf8Check : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, FollowsTheStrictDefinition) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(isStrictUtf8(c.bytes.data(), c.bytes.size()), c.strict) << c.what;
    EXPECT_EQ(showsAsUtf8(c.bytes.data(), c.bytes.size()), c.shownAsUtf8) << c.what;
    EXPECT_EQ(encodingOf(c.bytes.data(), c.bytes.size()),
              c.shownAsUtf8 ? TextEncoding::utf8 : TextEncoding::codePage)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Utf8Check,
    testing::Values(Utf8Case{"empty", "", true, false},
                    Utf8Case{"ASCII only", "name=Ada", true, false},
                    Utf8Case{"two bytes", "J\xC3\xBCrgen", true, true},
                    Utf8Case{"three bytes", "\xE4\xBD\xA0\xE5\xA5\xBD", true, true},
                    Utf8Case{"four bytes, an emoji", "\xF0\x9F\x98\x80", true, true},
                    Utf8Case{"the highest code point", "\xF4\x8F\xBF\xBF", true, true},
                    Utf8Case{"the last before the surrogates", "\xED\x9F\xBF", true, true},
                    Utf8Case{"Windows-1252", "Caf\xE9", false, false},
                    Utf8Case{"a lone continuation byte", "a\x80z", false, false},
                    Utf8Case{"overlong, two bytes", "\xC0\xAF", false, false},
                    Utf8Case{"overlong, C1", "\xC1\xBF", false, false},
                    Utf8Case{"overlong, three bytes", "\xE0\x80\xAF", false, false},
                    Utf8Case{"overlong, four bytes", "\xF0\x80\x80\xAF", false, false},
                    Utf8Case{"an encoded surrogate", "\xED\xA0\x80", false, false},
                    Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", false, false},
                    Utf8Case{"a lead byte of F5", "\xF5\x80\x80\x80", false, false},
                    Utf8Case{"cut short at the end", "ok \xE4\xBD", false, false},
                    Utf8Case{"cut short by a letter", "\xE4\xBDx", false, false},
                    Utf8Case{"one invalid byte among UTF-8", "K\xC3\xB6ln \xE9 M\xC3\xBCller",
                             false, false}));

TEST(ByteOrderMark, IsToldByTheFirstBytesAlone) {
    struct Case {
        const char* what;
        std::string bytes;
        ByteOrderMark mark;
        std::size_t size;
    };
    const Case cases[] = {
        {"none", "a=1", ByteOrderMark::none, 0},
        {"empty", "", ByteOrderMark::none, 0},
        {"UTF-8",
         "\xEF\xBB\xBF"
         "a=1",
         ByteOrderMark::utf8, 3},
        {"UTF-8 alone", "\xEF\xBB\xBF", ByteOrderMark::utf8, 3},
        {"UTF-8 cut short", "\xEF\xBB", ByteOrderMark::none, 0},
        {"UTF-16, little-endian",
         std::string("\xFF\xFE"
                     "a\0",
                     4),
         ByteOrderMark::utf16LittleEndian, 2},
        {"UTF-16, big-endian", std::string("\xFE\xFF\0a", 4), ByteOrderMark::utf16BigEndian, 2},
        {"one byte of a mark", "\xFF", ByteOrderMark::none, 0},
        {"Windows-1252 that starts like one", "\xFE\xFE", ByteOrderMark::none, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(byteOrderMarkOf(c.bytes.data(), c.bytes.size()), c.mark) << c.what;
        EXPECT_EQ(byteOrderMarkSize(byteOrderMarkOf(c.bytes.data(), c.bytes.size())), c.size)
            << c.what;
    }
}

#ifdef _WIN32

// These run where the ANSI code page is Windows-1252, as in the tests' Wine
// prefix.
std::wstring widened(const std::string& bytes, TextEncoding encoding) {
    std::size_t units = 0;
    wchar_t* wide = widenText(bytes.data(), bytes.size(), encoding, &units);
    std::wstring result = wide ? std::wstring(wide, units) : L"(no memory)";
    engineFree(wide);
    return result;
}

struct Narrowed {
    std::string bytes;
    bool lossless;
};

Narrowed narrowed(const std::wstring& text, TextEncoding encoding) {
    std::size_t count = 0;
    bool lossless = false;
    char* bytes = narrowText(text.data(), text.size(), encoding, &count, &lossless);
    Narrowed result{bytes ? std::string(bytes, count) : "(no memory)", lossless};
    engineFree(bytes);
    return result;
}

TEST(TextConversion, BytesBecomeLettersByTheirEncoding) {
    EXPECT_EQ(widened("J\xC3\xBCrgen", TextEncoding::utf8), L"J\u00FCrgen");
    EXPECT_EQ(widened("J\xC3\xBCrgen", TextEncoding::codePage), L"J\u00C3\u00BCrgen");
    EXPECT_EQ(widened("Caf\xE9", TextEncoding::codePage), L"Caf\u00E9");
    EXPECT_EQ(widened("\xF0\x9F\x98\x80", TextEncoding::utf8), L"\xD83D\xDE00");
    EXPECT_EQ(widened("", TextEncoding::utf8), L"");
}

TEST(TextConversion, LettersTheCodePageLacksAreALossNotALookAlike) {
    const Narrowed plain = narrowed(L"J\u00FCrgen", TextEncoding::codePage);
    EXPECT_EQ(plain.bytes, "J\xFCrgen");
    EXPECT_TRUE(plain.lossless);
    // Best fit would make this "Lodz" and say nothing.
    EXPECT_FALSE(narrowed(L"\u0141\u00F3d\u017A", TextEncoding::codePage).lossless);
    EXPECT_FALSE(narrowed(L"\u041F\u0440\u0438", TextEncoding::codePage).lossless);
    const Narrowed utf8 = narrowed(L"\u0141\u00F3d\u017A", TextEncoding::utf8);
    EXPECT_EQ(utf8.bytes, "\xC5\x81\xC3\xB3\x64\xC5\xBA");
    EXPECT_TRUE(utf8.lossless);
}

TEST(TextConversion, ATextOfTheCodePageGoesThereAndBackUnchanged) {
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    const Narrowed back =
        narrowed(widened(everyByte, TextEncoding::codePage), TextEncoding::codePage);
    EXPECT_EQ(back.bytes, everyByte);
    EXPECT_TRUE(back.lossless);
}

TEST(TextConversion, PathsGoBetweenUtf8AndTheSystemsWideNames) {
    const char name[] = "C:\\\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9\\"
                        "\xE6\x9D\xB1\xE4\xBA\xAC-\xF0\x9F\x98\x80.txt";
    static wchar_t wide[widePathRoom];
    ASSERT_TRUE(widenPathInto(name, wide, widePathRoom));
    EXPECT_EQ(std::wstring(wide),
              L"C:\\\u0414\u043C\u0438\u0442\u0440\u0438\u0439\\\u6771\u4EAC-\xD83D\xDE00.txt");
    char* back = narrowPath(wide);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, name);
    engineFree(back);
    EXPECT_FALSE(widenPathInto("C:\\Caf\xE9.txt", wide, widePathRoom)); // not UTF-8: no such path
}

// Into a caller's buffer, as a file is opened: no memory of its own, and a
// path that does not fit or is not UTF-8 is refused, never cut short.
TEST(TextConversion, PathsGoIntoABufferWhole) {
    const char name[] = "C:\\\xD0\x94\xF0\x9F\x98\x80.txt"; // C:\Д😀.txt
    const std::wstring wide = L"C:\\\u0414\xD83D\xDE00.txt";
    const unsigned long before = engineAllocations();
    wchar_t units[16];
    struct Case {
        const char* what;
        const char* path;
        std::size_t room;
        bool made;
        std::wstring wide;
    };
    const Case cases[] = {
        {"room to spare", name, 16, true, wide},
        {"room for it and its zero", name, wide.size() + 1, true, wide},
        {"one unit short", name, wide.size(), false, L""},
        {"not UTF-8", "C:\\Caf\xE9.txt", 16, false, L""},
        {"empty", "", 1, true, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(widenPathInto(c.path, units, c.room), c.made) << c.what;
        EXPECT_EQ(std::wstring(units), c.wide) << c.what;
    }
    char bytes[16];
    EXPECT_EQ(narrowPathSize(wide.c_str()), sizeof name);
    EXPECT_TRUE(narrowPathInto(wide.c_str(), bytes, sizeof name));
    EXPECT_STREQ(bytes, name);
    EXPECT_FALSE(narrowPathInto(wide.c_str(), bytes, sizeof name - 1));
    EXPECT_STREQ(bytes, "");
    EXPECT_EQ(engineAllocations(), before);
}

TEST(TextConversion, AFailedAllocationSaysHowMuchWasAskedFor) {
    const long live = engineLiveBlocks();
    std::size_t count = 0;
    failAllocation(1);
    EXPECT_EQ(widenText("abc\xC3\xA9", 5, TextEncoding::utf8, &count), nullptr);
    EXPECT_EQ(count, 4u);
    bool lossless = false;
    failAllocation(1);
    EXPECT_EQ(narrowText(L"ab\u00E9", 3, TextEncoding::utf8, &count, &lossless), nullptr);
    EXPECT_EQ(count, 4u);
    failAllocation(0);
    EXPECT_EQ(engineLiveBlocks(), live);
}

// A file's text after its byte-order mark: UTF-16 of either order up to its
// first zero unit, strict UTF-8 up to its first zero byte; anything else, and
// UTF-8 that is not, keeps its bytes.
TEST(TextConversion, AMarkedFileTextBecomesLettersUpToItsFirstZero) {
    struct Case {
        const char* what;
        ByteOrderMark mark;
        std::string bytes;
        MarkedText read;
        std::wstring text;
    };
    constexpr auto little = ByteOrderMark::utf16LittleEndian, big = ByteOrderMark::utf16BigEndian;
    const Case cases[] = {
        {"little-endian", little, std::string("a\0\x41\x04=\0", 6), MarkedText::letters,
         L"a\u0441="},
        {"big-endian", big, std::string("\0a\x04\x41\0=", 6), MarkedText::letters, L"a\u0441="},
        {"a surrogate pair", little, std::string("\x3D\xD8\x00\xDE", 4), MarkedText::letters,
         L"\xD83D\xDE00"},
        {"a last odd byte", little, std::string("a\0b", 3), MarkedText::letters, L"a"},
        {"a zero unit ends it", little, std::string("a\0\0\0b\0", 6), MarkedText::letters, L"a"},
        {"nothing", little, "", MarkedText::letters, L""},
        {"UTF-8", ByteOrderMark::utf8, "a\xC3\xA9", MarkedText::letters, L"a\u00E9"},
        {"UTF-8 up to a zero byte", ByteOrderMark::utf8, std::string("a\0\xFF", 3),
         MarkedText::letters, L"a"},
        {"a UTF-8 mark before other bytes", ByteOrderMark::utf8, "a\xE9", MarkedText::asBytes, L""},
        {"no mark", ByteOrderMark::none, "a\xC3\xA9", MarkedText::asBytes, L""},
    };
    for (const Case& c : cases) {
        std::size_t units = 99;
        wchar_t* text = nullptr;
        EXPECT_EQ(widenMarkedText(c.mark, c.bytes.data(), c.bytes.size(), &text, &units), c.read)
            << c.what;
        if (c.read != MarkedText::letters) {
            EXPECT_EQ(text, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_EQ(units, c.text.size()) << c.what;
        EXPECT_TRUE(std::wstring(text) == c.text) << c.what;
        engineFree(text);
    }
    const long live = engineLiveBlocks();
    std::size_t units = 0;
    wchar_t* text = nullptr;
    failAllocation(1);
    EXPECT_EQ(widenMarkedText(little, "a\0b\0", 4, &text, &units), MarkedText::noMemory);
    failAllocation(0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(units, 2u);
    EXPECT_EQ(engineLiveBlocks(), live);
}

#endif

} // namespace
