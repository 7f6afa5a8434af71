/*
 * Pins, byte for byte, what writeListing writes for a list of variables: the "name:  value" lines,
 * the wrapping of long values, the optional total and the two modes that write values alone.
 * listingOf lends the test's strings to a CgiVar list and captures the output, while withMode and
 * withoutWrap give changed copies of the shared formatSettings, which itself stays as it is. The
 * expected texts are counted out for a width of 59 and an indent of 4, which the first test
 * checks.
 */
#include "listing.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The listing of vars as written to a binary stream, so line feeds stay single.
std::string listingOf(const Variables& vars, const FormatSettings& settings = formatSettings) {
    // The entries only borrow the strings of vars, so vars must outlive the write and the list
    // must not go to freeCgiVars.
    std::vector<CgiVar> list;
    for (const auto& [name, value] : vars)
        list.push_back({const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str())});
    return writtenBy([&](std::FILE* stream) {
        // The count is an int16_t, so a list for this helper can hold at most 32767 variables.
        writeListing(stream, static_cast<int16_t>(list.size()), list.data(), settings);
    });
}

FormatSettings withMode(int8_t outputMode, int8_t showTotal = 0) {
    FormatSettings settings = formatSettings;
    settings.outputMode = outputMode;
    settings.showTotal = showTotal;
    return settings;
}

FormatSettings withoutWrap() {
    FormatSettings settings = formatSettings;
    settings.wordWrap = 0;
    return settings;
}

// n must not be negative: the cast would turn it into a huge size.
std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// If one of these values changes, the wrap points counted out in the tests below move with it.
TEST(Listing, SettingsOfThisBuild) {
    EXPECT_EQ(formatSettings.lineWidth, 59);
    EXPECT_EQ(formatSettings.wrapIndent, 4);
    EXPECT_EQ(formatSettings.wordWrap, 1);
    EXPECT_EQ(formatSettings.outputMode, 0);
    EXPECT_EQ(formatSettings.showTotal, 0);
}

TEST(Listing, WorkedExamples) {
    // "comment:  " takes 10 characters and the value up to the space after "and" 48, which makes
    // 58. "wait" no longer fits below 59, so it starts the next line, and the space stays at the
    // end of the first.
    const std::string bell = "Please ring the bell twice at the side door and wait there.";
    const std::string note =
        "First line of the note, which is long enough to wrap here\nSecond line after the break";
    // The wrap points are counted by hand, so an edit to either text should fail here first and
    // not as a puzzling difference in the listing.
    ASSERT_EQ(bell.size(), 59u);
    ASSERT_EQ(note.size(), 85u);
    struct Case {
        const char* what;
        Variables vars;
        std::string expected;
    };
    const Case cases[] = {
        {"a wrap",
         {{"comment", bell}},
         "comment:  Please ring the bell twice at the side door and \n    wait there.\n"},
        {"a line feed in the value",
         {{"note", note}},
         "note:  First line of the note, which is long enough to \n    wrap here\n"
         "    Second line after the break\n"},
        {"a word longer than a line",
         {{"id", repeat('x', 70)}},
         "id:  \n    " + repeat('x', 70) + "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visible(listingOf(c.vars)), visible(c.expected)) << c.what;
}

TEST(Listing, EdgeCases) {
    // The colon and two spaces bring a name of 56 to exactly 59, the line width, so even an empty
    // value moves to a line of its own. A name of 57 makes 60, and then the value is written
    // unwrapped however long it is.
    const std::string name56 = repeat('n', 56);
    const std::string name57 = repeat('m', 57);
    struct Case {
        const char* what;
        Variables vars;
        FormatSettings settings;
        std::string expected;
    };
    // "abc:  " is 6 characters, so a value of 52 gives a line of 58, which stays plain, and one of
    // 53 gives 59, which wraps. A line feed inside a value is followed by the indent only when the
    // value is wrapped. Output modes 1 and 2 leave out the total even when showTotal is set.
    const Case cases[] = {
        {"an empty list", {}, formatSettings, ""},
        {"an empty list with the total", {}, withMode(0, 1), "Total parameters: 0\n\n"},
        {"the total before the lines",
         {{"a", "1"}, {"b", "2"}},
         withMode(0, 1),
         "Total parameters: 2\n\na:  1\nb:  2\n"},
        {"empty name and value", {{"", ""}}, formatSettings, ":  \n"},
        {"a line of 58 is plain",
         {{"abc", repeat('v', 52)}},
         formatSettings,
         "abc:  " + repeat('v', 52) + "\n"},
        {"a line of 59 wraps at once",
         {{"abc", repeat('w', 53)}},
         formatSettings,
         "abc:  \n    " + repeat('w', 53) + "\n"},
        {"a name of 56 wraps an empty value",
         {{name56, ""}},
         formatSettings,
         name56 + ":  \n    \n"},
        {"a name of 57 never wraps",
         {{name57, repeat('x', 30) + " " + repeat('y', 90)}},
         formatSettings,
         name57 + ":  " + repeat('x', 30) + " " + repeat('y', 90) + "\n"},
        {"a short value keeps its line feed unindented",
         {{"msg", "one\ntwo"}},
         formatSettings,
         "msg:  one\ntwo\n"},
        {"a control byte is written as it is", {{"c", "a\tb\rc"}}, formatSettings, "c:  a\tb\rc\n"},
        {"white space at the end stays, plain", {{"v", "end "}}, formatSettings, "v:  end \n"},
        {"white space at the end stays, wrapped",
         {{"t", repeat('a', 50) + " " + repeat('b', 10) + "  "}},
         formatSettings,
         "t:  " + repeat('a', 50) + " \n    " + repeat('b', 10) + "  \n"},
        {"a run of white space is not collapsed",
         {{"s", repeat('a', 50) + "   " + repeat('b', 5)}},
         formatSettings,
         "s:  " + repeat('a', 50) + "   \n    " + repeat('b', 5) + "\n"},
        {"output mode 1: one value a line", {{"a", "1"}, {"b", "2"}}, withMode(1, 1), "1\n2\n"},
        {"output mode 2: values run together", {{"a", "1"}, {"b", "2"}}, withMode(2, 1), "12"},
        {"mode 1 never wraps",
         {{"a", repeat('x', 40) + " " + repeat('y', 40)}},
         withMode(1),
         repeat('x', 40) + " " + repeat('y', 40) + "\n"},
        {"word wrap off",
         {{"a", repeat('x', 40) + " " + repeat('y', 40)}},
         withoutWrap(),
         "a:  " + repeat('x', 40) + " " + repeat('y', 40) + "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visible(listingOf(c.vars, c.settings)), visible(c.expected)) << c.what;
}

TEST(Listing, EveryWrappedLineButLongWordsFitsTheWidth) {
    // A long value of words of many lengths: each line of the wrap holds at most
    // 58 characters and the words come out in order, none broken.
    std::string value;
    // As 7 and 13 share no factor, the lengths run through 1 to 13 in a mixed order: 1, 8, 2, 9
    // and so on. The longest word with the indent is 17 characters, so no word has a reason to
    // pass the width.
    for (int i = 0; value.size() < 5000; ++i)
        value += repeat(static_cast<char>('a' + i % 26), 1 + (i * 7) % 13) + " ";
    const std::string listing = listingOf({{"words", value}});
    std::string rejoined;
    std::size_t lineStart = 0;
    for (std::size_t end; (end = listing.find('\n', lineStart)) != std::string::npos;
         lineStart = end + 1) {
        const std::string line = listing.substr(lineStart, end - lineStart);
        // The 58 include the name or indent in front and the white space kept at the end of the
        // line.
        EXPECT_LE(line.size(), 58u) << line;
        // The first line loses "words:  ", 8 characters, and later lines the indent of 4. White
        // space at a wrap stays on the line it ends, so the pieces join to the value with nothing
        // put back.
        rejoined += lineStart == 0 ? line.substr(8) : line.substr(4);
    }
    EXPECT_EQ(rejoined, value);
}

} // namespace
