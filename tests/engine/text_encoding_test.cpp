/*
 * Checks how bytes are classed as UTF-8 or code page text, how byte-order marks are told, and how
 * text and paths are converted to wide characters and back. The first two parts work on plain
 * bytes and run on any platform; the conversions are built on Windows only and expect code page
 * 1252, except for the ShownEncoding test, which also accepts 932. The helpers widened and
 * narrowed copy a conversion's result into a string and release the engine's block. Some tests set
 * an allocation to fail or change the current folder, and have to undo that for the tests after
 * them.
 */
#include "files.h"
#include "memory.h"
#include "text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The two flags differ only for text without a byte above 0x7F: empty and ASCII text is valid
// UTF-8, yet nothing in it calls for being shown as UTF-8.
struct Utf8Case {
    const char* what;
    std::string bytes;
    bool strict;
    bool shownAsUtf8;
};

// Adds nothing to the gtest base; TEST_P needs a class that carries the parameter type.
class Utf8Check : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, FollowsTheStrictDefinition) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(isStrictUtf8(c.bytes.data(), c.bytes.size()), c.strict) << c.what;
    EXPECT_EQ(showsAsUtf8(c.bytes.data(), c.bytes.size()), c.shownAsUtf8) << c.what;
    // The encoding follows shownAsUtf8 and not strict, so plain ASCII counts as code page text.
    EXPECT_EQ(encodingOf(c.bytes.data(), c.bytes.size()),
              c.shownAsUtf8 ? TextEncoding::utf8 : TextEncoding::codePage)
        << c.what;
}

// Limits are tested from both sides: F4 8F BF BF is U+10FFFF and F4 90 80 80 would be U+110000; ED
// 9F BF is U+D7FF and ED A0 80 would be the surrogate U+D800. The overlong rows spell a small
// number with too many bytes: C0 AF, E0 80 AF and F0 80 80 AF all carry 0x2F, the slash, which
// must be a single byte. One invalid byte makes the whole text fail, however much valid UTF-8
// surrounds it.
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

// A mark counts only when it is complete: EF BB without BF, or FF alone, is no mark, and the text
// then starts at offset 0.
TEST(ByteOrderMark, IsToldByTheFirstBytesAlone) {
    struct Case {
        const char* what;
        std::string bytes;
        ByteOrderMark mark;
        std::size_t size;
    };
    // Some literals are split after the mark because a hex escape takes as many hex digits as
    // follow: "\xBF" directly before "a=1" would swallow the a. The UTF-16 rows give their length,
    // since a zero byte would otherwise end the string.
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
        // The size is asked for the mark just detected, the way a reader would use it to skip to
        // the text.
        EXPECT_EQ(byteOrderMarkSize(byteOrderMarkOf(c.bytes.data(), c.bytes.size())), c.size)
            << c.what;
    }
}

#ifdef _WIN32

// These run where the ANSI code page is Windows-1252, as in the tests' Wine
// prefix.
std::wstring widened(const std::string& bytes, TextEncoding encoding) {
    std::size_t units = 0;
    // The block belongs to the caller, who releases it with engineFree once the letters are
    // copied.
    wchar_t* wide = widenText(bytes.data(), bytes.size(), encoding, &units);
    // Built from the unit count and not up to a zero, so extra or missing units show. A null block
    // becomes a text that no test expects, which turns a failed allocation into an ordinary
    // mismatch.
    std::wstring result = wide ? std::wstring(wide, units) : L"(no memory)";
    engineFree(wide);
    return result;
}

// Bytes and flag travel together, so a test can check that letters were lost without caring which
// bytes replaced them.
struct Narrowed {
    std::string bytes;
    bool lossless;
};

Narrowed narrowed(const std::wstring& text, TextEncoding encoding) {
    std::size_t count = 0;
    // Starts as false, so a conversion that never sets the flag cannot pass as lossless.
    bool lossless = false;
    char* bytes = narrowText(text.data(), text.size(), encoding, &count, &lossless);
    Narrowed result{bytes ? std::string(bytes, count) : "(no memory)", lossless};
    engineFree(bytes);
    return result;
}

TEST(TextConversion, BytesBecomeLettersByTheirEncoding) {
    EXPECT_EQ(widened("J\xC3\xBCrgen", TextEncoding::utf8), L"J\u00FCrgen");
    // The same bytes under the code page: C3 and BC are now a letter each, so the name grows from
    // six letters to seven.
    EXPECT_EQ(widened("J\xC3\xBCrgen", TextEncoding::codePage), L"J\u00C3\u00BCrgen");
    EXPECT_EQ(widened("Caf\xE9", TextEncoding::codePage), L"Caf\u00E9");
    // U+1F600 lies above 0xFFFF and takes two units. Less 0x10000 it is 0xF600; the upper ten
    // bits, 0x3D, give D83D and the lower ten, 0x200, give DE00.
    EXPECT_EQ(widened("\xF0\x9F\x98\x80", TextEncoding::utf8), L"\xD83D\xDE00");
    // An empty text still yields a block; a null would come back from widened as "(no memory)".
    EXPECT_EQ(widened("", TextEncoding::utf8), L"");
}

TEST(TextConversion, LettersTheCodePageLacksAreALossNotALookAlike) {
    const Narrowed plain = narrowed(L"J\u00FCrgen", TextEncoding::codePage);
    EXPECT_EQ(plain.bytes, "J\xFCrgen");
    EXPECT_TRUE(plain.lossless);
    // Best fit would make this "Lodz" and say nothing.
    EXPECT_FALSE(narrowed(L"\u0141\u00F3d\u017A", TextEncoding::codePage).lossless);
    // Cyrillic letters, which Windows-1252 does not have at all.
    EXPECT_FALSE(narrowed(L"\u041F\u0440\u0438", TextEncoding::codePage).lossless);
    const Narrowed utf8 = narrowed(L"\u0141\u00F3d\u017A", TextEncoding::utf8);
    // The d is written as \x64 because a plain d after \xB3 would be read as a further hex digit.
    EXPECT_EQ(utf8.bytes, "\xC5\x81\xC3\xB3\x64\xC5\xBA");
    EXPECT_TRUE(utf8.lossless);
}

TEST(TextConversion, ATextOfTheCodePageGoesThereAndBackUnchanged) {
    std::string everyByte;
    // Zero is left out. The counter is an int, since an unsigned char could never reach 256 and
    // the loop would not end. The range includes bytes such as 0x81, to which Windows-1252 assigns
    // no letter; they have to survive as well.
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    const Narrowed back =
        narrowed(widened(everyByte, TextEncoding::codePage), TextEncoding::codePage);
    EXPECT_EQ(back.bytes, everyByte);
    EXPECT_TRUE(back.lossless);
}

TEST(TextConversion, PathsGoBetweenUtf8AndTheSystemsWideNames) {
    // Mixes letters of two, three and four UTF-8 bytes, none of which could pass through code page
    // 1252 unharmed.
    const char name[] = "C:\\\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9\\"
                        "\xE6\x9D\xB1\xE4\xBA\xAC-\xF0\x9F\x98\x80.txt";
    // Static, so that a buffer with room for the longest wide path does not lie on the stack.
    static wchar_t wide[widePathRoom];
    ASSERT_TRUE(widenPathAsGivenInto(name, wide, widePathRoom));
    EXPECT_EQ(std::wstring(wide),
              L"C:\\\u0414\u043C\u0438\u0442\u0440\u0438\u0439\\\u6771\u4EAC-\xD83D\xDE00.txt");
    // Unlike the call above, this one returns a block of its own, which is released below.
    char* back = narrowPath(wide);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, name);
    engineFree(back);
    EXPECT_FALSE(
        widenPathAsGivenInto("C:\\Caf\xE9.txt", wide, widePathRoom)); // not UTF-8: no such path
}

// Into a caller's buffer, as a file is opened: no memory of its own, and a
// path that does not fit or is not UTF-8 is refused, never cut short.
TEST(TextConversion, PathsGoIntoABufferWhole) {
    // In UTF-8 this is 3 + 2 + 4 + 4 = 13 bytes, 14 with the zero, which is what sizeof gives. The
    // wide form has 3 + 1 + 2 + 4 = 10 units, 11 with the zero, because the emoji takes two.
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
    // The order of rows matters: the refused ones come after rows that filled the buffer, so
    // finding it empty proves that a refusal clears it. An empty path needs room for just its
    // zero.
    const Case cases[] = {
        {"room to spare", name, 16, true, wide},
        {"room for it and its zero", name, wide.size() + 1, true, wide},
        {"one unit short", name, wide.size(), false, L""},
        {"not UTF-8", "C:\\Caf\xE9.txt", 16, false, L""},
        {"empty", "", 1, true, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(widenPathAsGivenInto(c.path, units, c.room), c.made) << c.what;
        EXPECT_EQ(std::wstring(units), c.wide) << c.what;
    }
    char bytes[16];
    // The size includes the closing zero, so it can be used directly as the room for
    // narrowPathInto.
    EXPECT_EQ(narrowPathSize(wide.c_str()), sizeof name);
    EXPECT_TRUE(narrowPathInto(wide.c_str(), bytes, sizeof name));
    EXPECT_STREQ(bytes, name);
    // Room for the 13 bytes but not for the zero. That is a refusal, and the buffer, still full
    // from the call before, is left as an empty string.
    EXPECT_FALSE(narrowPathInto(wide.c_str(), bytes, sizeof name - 1));
    EXPECT_STREQ(bytes, "");
    EXPECT_EQ(engineAllocations(), before);
}

// On failure the count still tells the length the result would have had, in units or bytes and
// without the zero, so that a caller can report it.
TEST(TextConversion, AFailedAllocationSaysHowMuchWasAskedFor) {
    const long live = engineLiveBlocks();
    std::size_t count = 0;
    failAllocation(1);
    // Five bytes make four letters, as C3 A9 is a single one.
    EXPECT_EQ(widenText("abc\xC3\xA9", 5, TextEncoding::utf8, &count), nullptr);
    EXPECT_EQ(count, 4u);
    bool lossless = false;
    // Set again, so that the first allocation of the next call is the one to fail.
    failAllocation(1);
    // The reverse case: three letters need four bytes.
    EXPECT_EQ(narrowText(L"ab\u00E9", 3, TextEncoding::utf8, &count, &lossless), nullptr);
    EXPECT_EQ(count, 4u);
    failAllocation(0);
    EXPECT_EQ(engineLiveBlocks(), live);
}

// What a box shows bytes as, in the code page the test runs in: every text
// must give back its very bytes. Run in Windows-1252 with the other tests, and
// again in 932 (Japanese), a double-byte code page, by a test of its own.
TEST(ShownEncoding, EveryTextGivesBackItsBytes) {
    // Each row has one expected encoding per code page, as the same bytes can be whole text in
    // 1252 and broken pairs in 932.
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding in1252, in932;
    };
    constexpr auto codePage = TextEncoding::codePage, utf8 = TextEncoding::utf8,
                   latin1 = TextEncoding::latin1;
    // In 932 the byte 82 opens a pair, and neither 21 nor a CR can be its second byte. In 1252 it
    // is a letter by itself, so the code page will do there. Where 932 would not return the same
    // bytes, latin1 takes over with one letter a byte. In the row with 1023 letters the pair
    // occupies the 1024th and 1025th byte, so text handled in pieces of 1024 would split it.
    const Case cases[] = {
        {"ASCII", "a:  1\r\n", codePage, codePage},
        {"UTF-8", "a:  \xC3\xA9\r\n", utf8, utf8},
        {"a lead byte before one that cannot follow it", "a:  \x82\x21\r\n", codePage, latin1},
        {"a lead byte before the CR", "a:  x\x82\r\n", codePage, latin1},
        {"a lead byte at the very end", "a=\x82", codePage, latin1},
        {"a whole pair of 932", "a:  \x83\x40\r\n", codePage, codePage},
        {"a pair whose second byte is ASCII, at a piece's edge",
         std::string(1023, 'a') + "\x83\x40", codePage, codePage},
        {"neither UTF-8 nor 932", "a=\x82\x21&b=\xE3\x81\x82", codePage, latin1},
        // Pairs that 932 reads as a letter it writes back as another pair:
        // U+7E8A comes back as FA 5C, and the sign U+2252 as 81 E0.
        {"a pair that comes back as another, IBM's", "a:  \xED\x40\r\n", codePage, latin1},
        {"a pair that comes back as another, NEC's", "a:  \x87\x90\r\n", codePage, latin1},
    };
    const UINT page = GetACP();
    // Expected values exist for these two code pages only; in another one the test stops here with
    // the page's number.
    ASSERT_TRUE(page == 1252 || page == 932) << "run in code page " << page;
    for (const Case& c : cases) {
        const TextEncoding shown = shownEncodingOf(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(shown, page == 1252 ? c.in1252 : c.in932) << c.what;
        std::size_t units = 0, length = 0;
        const EngineBlock letters{widenText(c.bytes.data(), c.bytes.size(), shown, &units)};
        ASSERT_NE(letters.block, nullptr);
        bool lossless = false;
        // Goes back through the same encoding that was chosen for showing; the round trip means
        // nothing with any other.
        const EngineBlock back{narrowText(static_cast<const wchar_t*>(letters.block), units, shown,
                                          &length, &lossless)};
        ASSERT_NE(back.block, nullptr);
        EXPECT_TRUE(lossless) << c.what;
        // The flag alone would not do: a pair that 932 writes back as another pair stands for the
        // same letter, yet the bytes have changed.
        EXPECT_EQ(std::string(static_cast<const char*>(back.block), length), c.bytes) << c.what;
    }
}

// One letter a byte: every byte is its own letter and back; a letter above
// U+00FF is none of them, and told.
TEST(TextConversion, OneLetterAByteHoldsEveryByte) {
    std::string every;
    for (int byte = 1; byte < 256; ++byte)
        every += static_cast<char>(byte);
    EXPECT_EQ(widened(every, TextEncoding::latin1).size(), every.size());
    // Each letter's number must equal its byte. The step through unsigned char matters where char
    // is signed: 0xE9 would otherwise widen to 0xFFE9 and not to 0x00E9.
    for (std::size_t at = 0; at < every.size(); ++at)
        ASSERT_EQ(widened(every, TextEncoding::latin1)[at],
                  static_cast<wchar_t>(static_cast<unsigned char>(every[at])));
    std::size_t length = 0;
    // Starts as true, so the false expected below must come from the call. U+0100 is the first
    // letter that no longer fits in a byte.
    bool lossless = true;
    const EngineBlock narrow{narrowText(L"a\u0100", 2, TextEncoding::latin1, &length, &lossless)};
    EXPECT_FALSE(lossless);
    wchar_t into[4];
    // Returns the units written without the zero, here 2. Four letters do not fit into four units,
    // as the zero needs a fifth, and the answer is then 0.
    EXPECT_EQ(widenTextInto("\xE9z", 2, TextEncoding::latin1, into, 4), 2u);
    EXPECT_TRUE(std::wstring(into) == L"\u00E9z");
    EXPECT_EQ(widenTextInto("abcd", 4, TextEncoding::latin1, into, 4), 0u) << "no room";
}

// Paths of 260 characters or more reach the wide file calls full and with the
// prefix that lifts their limit; shorter ones as they are.
TEST(FilePaths, LongPathsAreGivenThePrefixThatLiftsTheLimit) {
    // Paths are judged by their full length, so the relative row needs to know the folder the test
    // runs in.
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    std::wstring here = current;
    // A drive's root already ends in a backslash, other folders do not; a doubled one would spoil
    // the expected path.
    if (here.back() != L'\\')
        here += L'\\';
    const std::string deep(300, 'd');
    const std::wstring wideDeep(300, L'd');
    struct Case {
        const char* what;
        std::string path;
        std::wstring given;
    };
    // The limit is hit exactly: "C:\" and 256 letters are 259 characters and stay as they are, one
    // letter more makes 260 and brings the prefix. Windows does not resolve slashes, "." or ".."
    // behind the prefix, so the path has to be cleaned up first. A shared folder trades its two
    // leading backslashes for "\\?\UNC\", and a path that has the prefix does not get a second
    // one.
    const Case cases[] = {
        {"short", "C:\\a\\b.txt", L"C:\\a\\b.txt"},
        {"259 characters", "C:\\" + std::string(256, 'e'), L"C:\\" + std::wstring(256, L'e')},
        {"260 characters", "C:\\" + std::string(257, 'e'),
         L"\\\\?\\C:\\" + std::wstring(257, L'e')},
        {"long", "C:\\" + deep + "\\f.txt", L"\\\\?\\C:\\" + wideDeep + L"\\f.txt"},
        {"long, with slashes and dots", "C:/x/../" + deep + "/./f.txt",
         L"\\\\?\\C:\\" + wideDeep + L"\\f.txt"},
        {"long and relative", deep + "\\f.txt", L"\\\\?\\" + here + wideDeep + L"\\f.txt"},
        {"a shared folder", "\\\\server\\share\\" + deep,
         L"\\\\?\\UNC\\server\\share\\" + wideDeep},
        {"prefixed already", "\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + wideDeep},
    };
    static wchar_t buffer[widePathRoom];
    for (const Case& c : cases) {
        ASSERT_TRUE(widenPathForFileCallsInto(c.path.c_str(), buffer, widePathRoom)) << c.what;
        EXPECT_TRUE(std::wstring(buffer) == c.given) << c.what;
    }
    // The path is 303 characters, and with four for the prefix and one for the zero it needs 308
    // units, more than the 280 offered.
    EXPECT_FALSE(widenPathForFileCallsInto(("C:\\" + deep).c_str(), buffer, 280)) << "no room";
    // The buffer held the last row's path, so this shows that a refusal empties it.
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_FALSE(widenPathForFileCallsInto("C:\\\xFF", buffer, widePathRoom)) << "not UTF-8";
}

// What the system measures is the full path: a short relative name in a
// current folder of 323 characters is a long path, given the prefix, and the
// file opens there; in a short current folder the name stays as it is.
TEST(FilePaths, AShortNameInADeepCurrentFolderIsALongPath) {
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    const std::wstring here = current;
    // Folders of at most 100 letters each, made with the prefix, down to 323.
    const std::wstring prefix = L"\\\\?\\";
    // The prefix is needed from the start, as the folders soon pass the length that
    // CreateDirectoryW accepts without it. Lengths below are therefore counted without the prefix.
    std::wstring deep = prefix + here;
    // The loop puts a backslash before each folder, so one left from a drive's root would be
    // doubled.
    if (deep.back() == L'\\')
        deep.pop_back();
    std::vector<std::wstring> made;
    // A destructor does this so that it also runs when an ASSERT leaves the test early. It refers
    // to the list and does not copy it, because the list is still empty at this point.
    struct Cleanup {
        const std::wstring& here;
        const std::vector<std::wstring>& made;
        ~Cleanup() {
            // Has to come first: Windows does not remove a folder that is the current one. After
            // it goes the file, then the folders from the deepest up, since a folder must be empty
            // to be removed.
            SetCurrentDirectoryW(here.c_str());
            if (!made.empty())
                DeleteFileW((made.back() + L"\\form.txt").c_str());
            for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
                RemoveDirectoryW(folder->c_str());
        }
    } cleanup{here, made};
    for (wchar_t letter = L'c'; deep.size() - prefix.size() < 323; ++letter) {
        // What is still missing, less one for the backslash. From a folder of 30 characters the
        // names get 100, 100 and 90 letters, and the lengths run 131, 232 and 323.
        const std::size_t left = 323 - (deep.size() - prefix.size()) - 1;
        deep += L"\\" + std::wstring(left < 100 ? left : 100, letter);
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
        // Listed only once it exists, so the cleanup removes nothing that this test did not
        // create.
        made.push_back(deep);
    }
    ASSERT_EQ(deep.size() - prefix.size(), 323u);
    ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str())) << GetLastError();
    static wchar_t buffer[widePathRoom];
    ASSERT_TRUE(widenPathForFileCallsInto("form.txt", buffer, widePathRoom));
    // The name has 8 characters, but the full path has 323 + 1 + 8 = 332, and that is what
    // decides.
    EXPECT_TRUE(std::wstring(buffer) == deep + L"\\form.txt")
        << "not the full path with the prefix";
    std::FILE* file = openUtf8File("form.txt", "wb");
    ASSERT_NE(file, nullptr) << "the short name did not open in the deep folder";
    EXPECT_GE(std::fputs("a=1", file), 0);
    EXPECT_EQ(std::fclose(file), 0);
    // Looks the file up by its full name, which proves that it was created in the deep folder and
    // not somewhere else.
    EXPECT_NE(GetFileAttributesW((deep + L"\\form.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // Back in the starting folder for the opposite check, which relies on that folder being short
    // enough for the full path to stay below the limit.
    ASSERT_TRUE(SetCurrentDirectoryW(here.c_str()));
    ASSERT_TRUE(widenPathForFileCallsInto("form.txt", buffer, widePathRoom));
    EXPECT_TRUE(std::wstring(buffer) == L"form.txt") << "a short full path changed";
}

// A file's text after its byte-order mark: UTF-16 of either order up to its
// first zero unit, strict UTF-8 up to its first zero byte; anything else, and
// UTF-8 that is not, keeps its bytes.
TEST(TextConversion, AMarkedFileTextBecomesLettersUpToItsFirstZero) {
    struct Case {
        const char* what;
        ByteOrderMark mark;
        std::string bytes;
        // Tells the three outcomes apart: letters when a text was made, asBytes when the caller
        // should keep the bytes, and noMemory, which is tested separately after the table.
        MarkedText read;
        std::wstring text;
    };
    constexpr auto little = ByteOrderMark::utf16LittleEndian, big = ByteOrderMark::utf16BigEndian;
    // The byte order decides how a unit is put together: 41 04 in little-endian and 04 41 in
    // big-endian are both U+0441. A single byte left at the end is half a unit and is dropped. In
    // the row with the zero byte the FF behind it is not valid UTF-8, but reading has already
    // ended, so the text still counts as letters.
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
        // 99 is no row's length, so even the empty text must have its count of 0 set by the call.
        std::size_t units = 99;
        wchar_t* text = nullptr;
        EXPECT_EQ(widenMarkedText(c.mark, c.bytes.data(), c.bytes.size(), &text, &units), c.read)
            << c.what;
        // For bytes that are kept no block may be handed out, so there is nothing to compare or to
        // release.
        if (c.read != MarkedText::letters) {
            EXPECT_EQ(text, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_EQ(units, c.text.size()) << c.what;
        // Reads up to the zero unit. Together with the count checked above, this shows that the
        // text is closed right after its last letter.
        EXPECT_TRUE(std::wstring(text) == c.text) << c.what;
        engineFree(text);
    }
    const long live = engineLiveBlocks();
    std::size_t units = 0;
    wchar_t* text = nullptr;
    failAllocation(1);
    // As with the other conversions, a failed allocation leaves the pointer null and the count at
    // what was needed: four bytes, two units.
    EXPECT_EQ(widenMarkedText(little, "a\0b\0", 4, &text, &units), MarkedText::noMemory);
    failAllocation(0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(units, 2u);
    EXPECT_EQ(engineLiveBlocks(), live);
}

#endif

} // namespace
