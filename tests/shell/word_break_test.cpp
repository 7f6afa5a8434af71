// The boxes' word-break procedure called directly, as both calling styles of
// the edit controls call it: Wine's, the text from a line's start and count the
// rest of the paragraph (a wrap) or one visual line (a word move, a double
// click); and the documented one, the whole text and its full length. Each text
// is followed by spaces beyond count, which a read past it would take for text.
#include "../../shell/word_break.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int width = 10; // characters on a line of the box

struct Call {
    const char* what;
    std::wstring text; // as given: the whole text or a line's start onwards
    int index, count, action;
    int expected;
};

int callOn(const std::wstring& text, int index, int count, int action) {
    std::vector<wchar_t> block(text.begin(), text.end());
    block.insert(block.end(), 16, L' ');
    return EditWordBreakProcW(block.data(), index, count, action);
}

TEST(WordBreak, AnswersEachCallStyleAsAPlainWordBreak) {
    setWordBreakLineLength(width);
    const std::wstring words = L"one two  three";                // 14
    const std::wstring longWord = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ"; // 26, over two lines
    const std::wstring longFirst = longWord + L" tail";          // 31
    const std::wstring wordThenLong = L"ab " + longWord;         // 29
    const Call calls[] = {
        // Word moves and double clicks in words, either style.
        {"left from inside a word", words, 6, 14, WB_LEFT, 4},
        {"left from a word start goes to the one before", words, 4, 14, WB_LEFT, 0},
        {"left over two spaces", words, 9, 14, WB_LEFT, 4},
        {"left at the start stays", words, 0, 14, WB_LEFT, 0},
        {"right from inside a word to the next", words, 1, 14, WB_RIGHT, 4},
        {"right over two spaces", words, 5, 14, WB_RIGHT, 9},
        {"right at the end stays", words, 14, 14, WB_RIGHT, 14},
        {"a space is a delimiter", words, 3, 14, WB_ISDELIMITER, 1},
        {"a letter is none", words, 2, 14, WB_ISDELIMITER, 0},
        // Wine's word move in a long word: count is one visual line.
        {"Wine style: left in a visual line of a long word", longWord.substr(10), 5, width, WB_LEFT,
         0},
        {"Wine style: right in it", longWord.substr(10), 5, width, WB_RIGHT, width},
        // The documented style: the whole text, caret far into a long word.
        {"whole text: left from the third line of a long word", longFirst, 24, 31, WB_LEFT, 0},
        {"whole text: left from the first line of a long word", longFirst, 7, 31, WB_LEFT, 0},
        {"whole text: left at the width", longFirst, width, 31, WB_LEFT, 0},
        {"whole text: right from inside a long word", longFirst, 3, 31, WB_RIGHT, 27},
        {"whole text: left from the word after a long one", longFirst, 29, 31, WB_LEFT, 27},
        {"whole text: left into a long word after a short one", wordThenLong, 14, 29, WB_LEFT, 3},
        {"whole text: left into the short word", wordThenLong, 3, 29, WB_LEFT, 0},
        // Wrap requests: Wine asks past the width, count the paragraph's rest.
        {"a wrap inside a long word breaks at the width", longFirst, width + 1, 31, WB_LEFT, width},
        {"a wrap later in the try", longFirst, width + 4, 31, WB_LEFT, width},
        {"a wrap with a space before it breaks there", wordThenLong, width + 1, 29, WB_LEFT, 3},
        {"a paragraph of one line is no wrap", longWord.substr(0, width), width, width, WB_LEFT, 0},
    };
    for (const Call& call : calls)
        EXPECT_EQ(callOn(call.text, call.index, call.count, call.action), call.expected)
            << call.what;
}

// A line of TABs: Wine's first guess at a wrap lies far past what fits, and
// the answer is the last word start that fits, at once; a word move within a
// visual line stays a plain word break.
TEST(WordBreak, AWrapInALineOfTabsGoesStraightToTheLastFittingWord) {
    setWordBreakLineLength(width);
    const std::wstring tabs = L"a\tb\tc\td\te\tf\tg\th"; // b ends at column 9, c starts at 16
    const Call calls[] = {
        {"a wrap guessed past the width", tabs, width + 1, 15, WB_LEFT, 2},
        {"a wrap guessed far past it", tabs, 14, 15, WB_LEFT, 2},
        {"a word move in a visual line of TABs", tabs.substr(0, 5), 4, 5, WB_LEFT, 2},
        {"a word move to the line's start", tabs.substr(0, 5), 2, 5, WB_LEFT, 0},
        {"a wrap after a line break is a plain one", L"a\r\n" + tabs, 13, 18, WB_LEFT, 11},
    };
    for (const Call& call : calls)
        EXPECT_EQ(callOn(call.text, call.index, call.count, call.action), call.expected)
            << call.what;
}

// What a careless procedure reads beyond: an index outside the text, a count
// of zero or less, no text at all, an action it does not know.
TEST(WordBreak, NeverReadsOutsideTheTextAndLengthGiven) {
    setWordBreakLineLength(width);
    const std::wstring text = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Edge {
        const char* what;
        int index, count, action, expected;
    };
    const Edge edges[] = {
        {"left past the end", 40, 26, WB_LEFT, 0},
        {"right past the end", 40, 26, WB_RIGHT, 26},
        {"right from before the start", -5, 26, WB_RIGHT, 26},
        {"left from before the start", -5, 26, WB_LEFT, 0},
        {"a delimiter past the end", 26, 26, WB_ISDELIMITER, 0},
        {"a delimiter before the start", -1, 26, WB_ISDELIMITER, 0},
        {"no length", 3, 0, WB_RIGHT, 0},
        {"a length below zero", 3, -4, WB_LEFT, 0},
        {"an unknown action", 3, 26, 7, 0},
    };
    for (const Edge& edge : edges)
        EXPECT_EQ(callOn(text, edge.index, edge.count, edge.action), edge.expected) << edge.what;
    EXPECT_EQ(EditWordBreakProcW(nullptr, 0, 5, WB_RIGHT), 0) << "no text";
    // The count alone bounds the text: a short count in a longer block.
    EXPECT_EQ(callOn(L"abc def", 0, 3, WB_RIGHT), 3) << "the text cut at count";
    EXPECT_EQ(callOn(L"abc def", 3, 3, WB_ISDELIMITER), 0) << "the unit at count is not text";
}

} // namespace
