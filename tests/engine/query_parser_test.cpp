/*
 * Checks the parser that turns form text into a list of variables, from single escapes and white
 * space up to whole texts, the limit on their number and running out of memory. Parsing works in
 * place and consumes the text on success, so the tests hand over writable copies; a refused or
 * failed parse must leave text and count untouched. The fixture clears the recorded messages,
 * turns allocation failures off and compares the live blocks before and after each test. One test
 * also checks that tallies of separate stretches join to the count of the whole text.
 */
#include "memory.h"
#include "query_parser.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The caption expected on each message the parser shows.
const char caption[] = "decodeandaccomodatedata";

class QueryParser : public ::testing::Test {
  protected:
    void SetUp() override {
        clearMessages();
        // A failure still armed from elsewhere would otherwise hit the first allocation of this
        // test.
        failAllocation(0);
        liveBefore = engineLiveBlocks();
    }
    // Runs even when an ASSERT ended the test early, so a failure armed at that point is turned
    // off and blocks not yet freed are reported.
    void TearDown() override {
        failAllocation(0);
        EXPECT_EQ(engineLiveBlocks(), liveBefore) << "blocks left allocated";
    }
    // Blocks alive before the test began. Comparing with this and not with zero keeps blocks held
    // elsewhere out of the result.
    long liveBefore = 0;
};

TEST_F(QueryParser, HexPairsDecodeAnyTwoBytes) {
    struct Case {
        const char* pair;
        int byte;
    };
    // Letters of either case count on from A as 10, even past F, other bytes as c - 48, and the
    // result is first * 16 + second mod 256. "ZZ" is 35 * 16 + 35 = 595, which leaves 83; "%%" is
    // -11 * 16 - 11 = -187, which leaves 69; "2 " is 2 * 16 - 16 = 16.
    const Case cases[] = {
        {"41", 65}, {"4a", 74}, {"4A", 74}, {"2B", 43},  {"2b", 43},  {"3D", 61}, {"26", 38},
        {"0A", 10}, {"0a", 10}, {"20", 32}, {"ff", 255}, {"FF", 255}, {"00", 0},  {"ZZ", 83},
        {"zz", 83}, {"G1", 1},  {"g0", 0},  {"xy", 50},  {"%%", 69},  {"2 ", 16}, {"  ", 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexPairValue(c.pair), c.byte) << "pair \"" << c.pair << "\"";
    // Bytes of 128 and above count as c - 48: 0xE9 0x39 gives (185 * 16 + 9) mod 256.
    EXPECT_EQ(hexPairValue("\xE9\x39"), (185 * 16 + 9) % 256);
}

TEST_F(QueryParser, RemoveWhitespaceDropsExactlyTheSixBytes) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"a = 1 &\r\nb = 2\n", "a=1&b=2"},
        {"\t\n\v\f\r x", "x"},
        {"\x08\x0E\x1F\x7F", "\x08\x0E\x1F\x7F"},  // neighbours of the six stay
        {"\xA0\x85\xFF \xE9", "\xA0\x85\xFF\xE9"}, // no high byte is white space
        {"      ", ""},
    };
    for (const Case& c : cases) {
        std::string buffer = c.text;
        removeWhitespace(buffer.data());
        // Read through c_str() because the string object keeps its old size: only the new
        // terminator shows where the shortened text ends.
        EXPECT_EQ(std::string(buffer.c_str()), c.expected) << visible(c.text);
    }
}

TEST_F(QueryParser, TextsGiveTheirVariables) {
    struct Case {
        std::string text;
        Variables expected;
    };
    // The rows fix the order of the steps: cut at "&", decode the piece, then cut at its first
    // "=". So "%26" stays inside a value, but "a%3Db=c" decodes to "a=b=c" and gives the name "a"
    // with the value "b=c". A decoded zero byte ends the piece, so "a%00b=c" loses its "=c" and
    // has an empty value. An "&" ends a piece, so "&" gives one empty variable and "a=1&" only a.
    const Case cases[] = {
        {"", {}},
        {"&", {{"", ""}}},
        {"a", {{"a", ""}}},
        {"a=", {{"a", ""}}},
        {"=b", {{"", "b"}}},
        {"a=1&&b=2", {{"a", "1"}, {"", ""}, {"b", "2"}}},
        {"a=1&", {{"a", "1"}}},
        {"a=1&&", {{"a", "1"}, {"", ""}}},
        {"&a=1", {{"", ""}, {"a", "1"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"a%3Db=c", {{"a", "b=c"}}},
        {"a=x%26y&b=2", {{"a", "x&y"}, {"b", "2"}}},
        {"%41%4a+b", {{"AJ b", ""}}},
        {"x=%2B+%2b", {{"x", "+ +"}}},
        {"a%00b=c", {{"a", ""}}},
        {"a=b%00c=d", {{"a", "b"}}},
        {"n=%e9t%E9", {{"n", "\xE9t\xE9"}}},
        {"p=%2+", {{"p", "\x10"}}}, // "+" inside an escape is a space: the pair "2 "
        {"h=\xC3\xA9+\xFF", {{"h", "\xC3\xA9 \xFF"}}},
        // Spread over lines, with spaces: white space goes before parsing.
        {"a = 1 &\r\nb = 2", {{"a", "1"}, {"b", "2"}}},
        {"a=hello world", {{"a", "helloworld"}}},
    };
    for (const Case& c : cases) {
        const auto vars = parse(c.text);
        ASSERT_TRUE(vars.has_value()) << visible(c.text);
        EXPECT_EQ(*vars, c.expected) << visible(c.text);
    }
    // A successful parse must show no message at all.
    EXPECT_TRUE(shownMessages.empty());
}

// A "%" without two bytes after it in its piece stands for itself, and the
// bytes after it are read as usual; nothing of the next piece is taken.
TEST_F(QueryParser, ShortEscapeAtTheEndOfAPieceIsKept) {
    struct Case {
        std::string text;
        Variables expected;
    };
    // In "a=%%41" the first "%" has two bytes after it, so it takes "%4": -11 * 16 + 4 = -172,
    // which is 84 mod 256, the letter "T". The "1" is left over as plain text.
    const Case cases[] = {
        {"a=100%", {{"a", "100%"}}},
        {"a=%4", {{"a", "%4"}}},
        {"a=%+", {{"a", "% "}}},
        {"%", {{"%", ""}}},
        {"a=%4&b=1", {{"a", "%4"}, {"b", "1"}}},
        {"a=%&b", {{"a", "%"}, {"b", ""}}},
        {"a=%%41", {{"a", "T1"}}}, // the pair after a "%" is always consumed: "%4"
    };
    for (const Case& c : cases) {
        const auto vars = parse(c.text);
        ASSERT_TRUE(vars.has_value()) << visible(c.text);
        EXPECT_EQ(*vars, c.expected) << visible(c.text);
    }
}

TEST_F(QueryParser, UrlDecodeInPlaceReadsNothingPastTheTerminator) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},     {"+", " "},         {"%", "%"},         {"%4", "%4"},
        {"%41", "A"}, {"a+b%21", "a b!"}, {"%2B%2b+", "++ "}, {"%0A%0d", "\n\r"},
    };
    for (const Case& c : cases) {
        // A heap block of exactly the text's size, so a read past it is caught.
        const std::size_t size = std::strlen(c.text) + 1;
        char* text = static_cast<char*>(std::malloc(size));
        std::memcpy(text, c.text, size);
        urlDecodeInPlace(text);
        EXPECT_EQ(std::string(text), c.expected) << c.text;
        std::free(text);
    }
}

TEST_F(QueryParser, UrlDecodeStopsAtTheLengthItIsGiven) {
    char text[] = "%41%4"; // only "%4" is the piece: the bytes after it are not its own
    // The result is the decoded length. With a length of 2 there is only one byte after the "%",
    // so both bytes stay as they are.
    EXPECT_EQ(urlDecode(text + 3, 2), 2u);
    EXPECT_EQ(std::string(text + 3, 2), "%4");
    // Three bytes shrink to one, written at the front of the stretch.
    EXPECT_EQ(urlDecode(text, 3), 1u);
    EXPECT_EQ(text[0], 'A');
}

TEST_F(QueryParser, SplitAtCutsAtTheFirstSeparator) {
    struct Case {
        const char* text;
        char separator;
        const char* head;
        const char* rest;
    };
    const Case cases[] = {
        {"a=1&b=2", '&', "a=1", "b=2"}, {"a=b=c", '=', "a", "b=c"}, {"abc", '=', "abc", ""},
        {"=x", '=', "", "x"},           {"&", '&', "", ""},         {"", '&', "", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The part before the separator comes back in a block of its own, while the rest moves to
        // the front of text. Without a separator the whole text is the head and the rest is empty.
        char* head = splitAt(text.data(), c.separator);
        ASSERT_NE(head, nullptr);
        EXPECT_STREQ(head, c.head) << c.text;
        EXPECT_STREQ(text.c_str(), c.rest) << c.text;
        // The head belongs to the caller and came from the engine's allocator, so it goes back
        // there.
        engineFree(head);
    }
    std::string text = "a=1";
    // Makes the next allocation fail, the one for the head. TearDown turns it off again.
    failAllocation(1);
    EXPECT_EQ(splitAt(text.data(), '='), nullptr);
    EXPECT_EQ(text, "a=1") << "a failed split leaves the text alone";
}

TEST_F(QueryParser, SuccessConsumesTheText) {
    char text[] = "a=1&b=2";
    int16_t count = 0;
    CgiVar* list = decodeandaccomodatedata(text, &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 2);
    // The pieces have been cut off the front one by one, so nothing is left; a caller that still
    // needs the text must copy it first.
    EXPECT_STREQ(text, "");
    freeCgiVars(list, count);
}

// Joins n copies of piece with "&" between them and none at the end, so the text has exactly n
// pieces.
std::string pieces(int n, const std::string& piece) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? "&" : "") + piece;
    return text;
}

TEST_F(QueryParser, AtMost32767VariablesAreAccepted) {
    struct Case {
        std::string text;
        bool accepted;
        int count;
    };
    // 32767 is the largest value an int16_t count can hold. Since each "&" ends a piece, 32767 of
    // them alone are 32767 empty variables and still accepted, and one more is refused.
    const Case cases[] = {
        {pieces(32767, "v=1"), true, 32767},
        {pieces(32767, "v=1") + "&", true, 32767}, // a final "&" adds no piece
        {std::string(32767, '&'), true, 32767},
        {pieces(32768, "v=1"), false, 0},
        {std::string(32768, '&'), false, 0},
        {std::string(40000, '&') + "x", false, 0},
    };
    for (const Case& c : cases) {
        clearMessages();
        std::string text = c.text;
        // A count no parse gives, so that an untouched count can be told from one set to 0.
        int16_t count = -7;
        CgiVar* list = decodeandaccomodatedata(text.data(), &count);
        if (c.accepted) {
            ASSERT_NE(list, nullptr) << text.size() << " bytes";
            EXPECT_EQ(count, c.count);
            EXPECT_TRUE(shownMessages.empty());
        } else {
            EXPECT_EQ(list, nullptr) << text.size() << " bytes";
            EXPECT_EQ(count, -7) << "count is left alone";
            EXPECT_EQ(text, c.text) << "a refused text is left as it was";
            const std::vector<ShownMessage> expected = {
                {caption, "too many variables: at most 32767 can be cooked at once", false}};
            EXPECT_EQ(shownMessages, expected);
        }
        freeCgiVars(list, count);
    }
}

// A text tallied in stretches, cut anywhere, counts as countPieces counts it
// whole; white space or a zero byte anywhere, in a run of 16 or in the bytes
// after the last such run, makes the tally not plain.
TEST_F(QueryParser, TalliesJoinedAtAnyCutCountAsTheWholeText) {
    std::string run; // "&" at both edges of 16-byte runs, and long pieces
    for (int i = 0; i < 7; ++i)
        run += std::string(static_cast<std::size_t>(i * 9), 'v') + "&";
    // This brings run to 255 bytes, fifteen runs of 16 and 15 bytes after them, so both ways of
    // reading are used.
    run += std::string(40, 'x') + "&&" + std::string(17, 'y');
    const std::string texts[] = {"",
                                 "&",
                                 "&&",
                                 "a",
                                 "a=1&b=2",
                                 "a=1&b=2&",
                                 "&a=1",
                                 "a&&&&b",
                                 run + "&",
                                 "&" + run,
                                 std::string(33, 'z'),
                                 std::string(32, '&')};
    for (const std::string& text : texts) {
        // The count of the uncut text is the measure for each way of cutting it.
        const PieceCount whole = countPieces(text.data(), text.size());
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            // second starts at cut, so the middle stretch may be empty, as may the first and the
            // last. The step of 5 keeps the number of pairs down for the longest texts.
            for (std::size_t second = cut; second <= text.size(); second += 5) {
                // The stretches are joined from left to right. A piece that lies across a cut has
                // to be put together from both sides: 33 times "z" cut at 10 and 20 must still
                // give a longest piece of 33, not 13.
                PieceTally tally = tallyPieces(text.data(), 0, cut);
                joinTally(tally, tallyPieces(text.data(), cut, second));
                joinTally(tally, tallyPieces(text.data(), second, text.size()));
                const PieceCount counted = countOfTally(tally, text.size());
                EXPECT_TRUE(tally.plain) << visible(text);
                EXPECT_EQ(counted.pieces, whole.pieces)
                    << visible(text) << " cut at " << cut << " and " << second;
                EXPECT_EQ(counted.longest, whole.longest)
                    << visible(text) << " cut at " << cut << " and " << second;
            }
        }
    }
    // The zero byte needs the constructor with a count, because a string made from the literal
    // "\0" would be empty.
    const std::string special[] = {" ", "\t", "\n", "\v", "\f", "\r", std::string(1, '\0')};
    for (const std::string& byte : special) {
        // 0, 15, 16 and 31 are first and last places of 16-byte runs, 5 and 40 lie inside one.
        for (std::size_t at : {0, 5, 15, 16, 31, 40}) {
            std::string text = run;
            text.replace(at, 1, byte);
            EXPECT_FALSE(tallyPieces(text.data(), 0, text.size()).plain)
                << visible(text) << " at " << at;
            // Cutting at half of at leaves the special byte in the second stretch, so the join has
            // to carry "not plain" over to a first tally that was plain.
            PieceTally joined = tallyPieces(text.data(), 0, at / 2);
            joinTally(joined, tallyPieces(text.data(), at / 2, text.size()));
            EXPECT_FALSE(joined.plain) << visible(text) << " at " << at;
        }
    }
    // The neighbours of the six bytes and the bytes above 127 leave it plain.
    const std::string neighbours = "\x08\x0E\x1F\x7F\x80\xA0\xFF=&" + std::string(20, '\x01');
    EXPECT_TRUE(tallyPieces(neighbours.data(), 0, neighbours.size()).plain);
}

// Each allocation the parser makes is failed in turn: each gives the one
// message of its kind and no list, leaves the text as it was and nothing
// allocated.
TEST_F(QueryParser, EveryAllocationFailureIsReportedAndReleased) {
    const std::string texts[] = {"", "a", "a=1&b=hello+world&&c=%41", "v=" + std::string(200, 'x')};
    for (const std::string& source : texts) {
        // A first parse without failures finds out how many allocations this text needs, and each
        // of them is then failed once.
        const unsigned long before = engineAllocations();
        parse(source);
        const unsigned long made = engineAllocations() - before - 1; // the copy parse() makes
        for (unsigned long nth = 1; nth <= made; ++nth) {
            clearMessages();
            std::string text = source;
            int16_t count = -7;
            // Armed only after the copy of the text is made, so the parser's own allocations are
            // the ones counted, starting from 1.
            failAllocation(nth);
            CgiVar* list = decodeandaccomodatedata(text.data(), &count);
            failAllocation(0);
            ASSERT_EQ(list, nullptr) << "\"" << source << "\", allocation " << nth;
            // The first allocation has a message of its own and the later ones share the other.
            // Comparing the whole list of messages also catches a failure that is told twice.
            const char* message =
                nth == 1 ? "out of memory while trying to allocate memory for initial var"
                         : "out of memory while trying to reallocate memory for cgivars";
            const std::vector<ShownMessage> shown = {{caption, message, false}};
            EXPECT_EQ(shownMessages, shown) << "\"" << source << "\", allocation " << nth;
            EXPECT_EQ(count, -7);
            EXPECT_EQ(text, source) << "a failed parse leaves the text as it was";
            // Checked inside the loop as well as in TearDown, so a leak is tied to the text and
            // allocation that caused it.
            EXPECT_EQ(engineLiveBlocks(), liveBefore)
                << "\"" << source << "\", allocation " << nth << " leaked";
        }
    }
}

} // namespace
