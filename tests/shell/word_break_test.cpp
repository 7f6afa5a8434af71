// The boxes' word-break procedure called directly, in both calling styles of
// the edit controls: the documented one, the whole text and its full length,
// in which every answer must be a plain procedure's; and Wine's, the text from
// a line's start and count the rest of the paragraph (a wrap request) or one
// visual line (a word move, a double click). Each text is followed by letters
// beyond count, which a read past it would take for text.
#include "../../shell/word_break.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int width = 10; // characters on a line of the box

// The text with letters after it, as the box holds it.
std::vector<wchar_t> blockOf(const std::wstring& text) {
    std::vector<wchar_t> block(text.begin(), text.end());
    block.insert(block.end(), 16, L'x');
    return block;
}

// An answer as the first request for its line.
int answer(BreakCalls calls, const std::wstring& text, int index, int count, int action) {
    WrapAnswer last;
    return wordBreakAnswer(calls, width, last, blockOf(text).data(), index, count, action);
}

int answerWhole(const std::wstring& text, int index, int action) {
    return answer(BreakCalls::wholeText, text, index, static_cast<int>(text.size()), action);
}

// The contract alone: a word is a run of letters with the blanks after it, or
// a line end (CR CR LF, CR LF, a lone CR or LF), read from the left.
std::vector<int> plainWordStarts(const std::wstring& text) {
    std::vector<int> starts;
    const auto white = [](wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
    };
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == L'\r' || text[at] == L'\n') {
            starts.push_back(static_cast<int>(at));
            at += text.compare(at, 3, L"\r\r\n") == 0 ? 3
                  : text.compare(at, 2, L"\r\n") == 0 ? 2
                                                      : 1;
        } else if (white(text[at])) {
            ++at;
        } else {
            starts.push_back(static_cast<int>(at));
            while (at < text.size() && !white(text[at]))
                ++at;
        }
    }
    return starts;
}

int plainAnswer(const std::wstring& text, int index, int action) {
    const int count = static_cast<int>(text.size());
    const int at = index < 0 ? 0 : index > count ? count : index;
    const std::vector<int> starts = plainWordStarts(text);
    switch (action) {
    case WB_LEFT: {
        int left = 0;
        for (const int start : starts)
            if (start < at)
                left = start;
        return left;
    }
    case WB_RIGHT:
        for (const int start : starts)
            if (start > at)
                return start;
        return count;
    case WB_ISDELIMITER:
        return index >= 0 && index < count &&
               std::wstring(L" \t\r\n").find(text[static_cast<std::size_t>(index)]) !=
                   std::wstring::npos;
    default:
        return 0;
    }
}

const std::wstring longWord = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";             // 26, over two lines
const std::wstring form = L"a=1&bb=22&ccc=333+44+55&d=abcdefghijklmnop"; // no blank at all
const std::wstring tabs = L"a\tb\tc\td\te\tf\tg\th";                     // c starts at 16
const std::wstring emoji = L"v=aaaaaaa\xD83D\xDE00"
                           L"aaaaaaa"; // the pair at 9
const std::wstring accents = L"v=xe\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301";

// Every index of every text, each action: in the documented style the answer
// is the plain procedure's, whatever the call may have been for.
TEST(WordBreak, InTheWholeTextStyleEveryAnswerIsAPlainProceduresOwn) {
    const std::wstring texts[] = {
        L"one two  three",
        longWord + L" tail",
        L"ab " + longWord,
        L"abc\r\ndef",
        L"abc  \r\n  def\r\r\nghi\r\r\r\n\n\rjkl",
        L"\r\nstart and end\r\n",
        tabs + L"\r\n" + tabs + L"\r\n" + tabs + tabs,
        form,
        form + L"\r\n" + form,
        emoji,
        accents,
        L"   ",
        L"x",
    };
    const int actions[] = {WB_LEFT, WB_RIGHT, WB_ISDELIMITER};
    for (const std::wstring& text : texts)
        for (int index = -1; index <= static_cast<int>(text.size()) + 1; ++index)
            for (const int action : actions)
                ASSERT_EQ(answerWhole(text, index, action), plainAnswer(text, index, action))
                    << "text of " << text.size() << " units, index " << index << ", action "
                    << action;
}

// Wine's word moves and double clicks: count is one visual line, which fits,
// and every answer in it is the plain one too.
TEST(WordBreak, InWinesStyleAWordMoveInAVisualLineIsPlain) {
    const std::wstring lines[] = {
        L"one two  t", longWord.substr(10, width),
        L"a\tb\t",     L"v=aaaaaaa\xD83D\xDE00",
        L"ab+cd&ef",   L"e\u0301e\u0301e\u0301e\u0301e\u0301",
    };
    for (const std::wstring& line : lines)
        for (int index = 0; index <= static_cast<int>(line.size()); ++index)
            for (const int action : {WB_LEFT, WB_RIGHT})
                EXPECT_EQ(answer(BreakCalls::fromLineStart, line, index,
                                 static_cast<int>(line.size()), action),
                          plainAnswer(line, index, action))
                    << "line of " << line.size() << " units, index " << index;
}

// Wine's wrap requests: the box asks, left of its guess, where a line that is
// wider than the box may end; count is the rest of the paragraph.
TEST(WordBreak, AWrapRequestInWinesStyleEndsTheLineWhereItReadsBest) {
    struct Call {
        const char* what;
        std::wstring text;
        int index, expected;
    };
    const Call calls[] = {
        {"words: the word start before the guess", L"one two three four", 11, 8},
        {"a long word at the edge", longWord + L" tail", width + 1, width},
        {"a long word, a guess further on", longWord + L" tail", width + 4, width},
        {"a word before a long one", L"ab " + longWord, width + 1, 3},
        {"a form: after the last & that fits", form, width + 1, 10},
        {"no & that fits: after the last +", L"ccc=333+44+55&d", width + 1, 8},
        {"no &, a + further back", L"ccc=33+4445555", width + 1, 7},
        {"a + in the line's first half is passed over", L"ab+cdefghijklmn", width + 1, width},
        {"an & in it is not", L"ab&cdefghijklmn", width + 1, 3},
        {"a character pair at the edge stays whole, one column", emoji, width + 1, 11},
        {"an accent stays with its letter", accents, width + 1, 9},
        {"an accent as wide as a letter, a guess far on", accents + accents, 16, 9},
        // No line starts with a combining mark, wherever the break would fall.
        {"an & before an accent is passed over", L"aaaaaaa&\u0301bbbbbbbbbb", width + 1, width},
        {"for an & further back", L"aa&aaaa&\u0301bbbbbbbb", width + 1, 3},
        {"a + before an accent is passed over", L"aaaaaaa+\u0301bbbbbbbbbb", width + 1, width},
        {"a word that starts with an accent", L"ab \u0301cdefghijklmn", width + 1, width},
        {"TABs: a word that starts with an accent", L"a\t\u0301bcdefghij", width + 1, 4},
        {"TABs: one that fits", L"a\t\u0301b cdefghij", width + 1, 5},
        // A line of TABs: the guess lies far past what fits, and the answer is
        // the last word start that fits, at once.
        {"TABs: a guess past the width", tabs, width + 1, 2},
        {"TABs: a guess far past it", tabs, 14, 2},
    };
    for (const Call& call : calls)
        EXPECT_EQ(answer(BreakCalls::fromLineStart, call.text, call.index,
                         static_cast<int>(call.text.size()), WB_LEFT),
                  call.expected)
            << call.what;
}

// The box asks again for the same line, one short of the answer, when it
// measured that answer too wide (measured: a letter of another font, drawn
// wider than a column): the line then ends further back, until it fits.
TEST(WordBreak, AskedAgainShortOfItsAnswerTheLineEndsFurtherBack) {
    struct Again {
        const char* what;
        std::wstring text;
        std::vector<int> answers; // to the first request, then to each one short of the last
    };
    const Again cases[] = {
        {"a long word", longWord, {width, 8, 6}},
        {"a form: after the & before", form, {width, 4, 2}},
        {"a character pair: before it, then inside no pair", emoji, {11, 9, 7}},
        {"words", L"one two three four", {8, 4, 2}},
    };
    for (const Again& again : cases) {
        const std::vector<wchar_t> block = blockOf(again.text);
        const int count = static_cast<int>(again.text.size());
        WrapAnswer last;
        int index = width + 1;
        for (const int expected : again.answers) {
            const int got = wordBreakAnswer(BreakCalls::fromLineStart, width, last, block.data(),
                                            index, count, WB_LEFT);
            EXPECT_EQ(got, expected) << again.what << ", guess " << index;
            index = got - 1;
        }
        // Another line in between: a first request again.
        WrapAnswer other = last;
        other.text = nullptr;
        EXPECT_EQ(wordBreakAnswer(BreakCalls::fromLineStart, width, other, block.data(), width - 1,
                                  count, WB_LEFT),
                  again.answers[0])
            << again.what;
    }
}

// The box's first guess for a line depends on how much of the paragraph
// follows it (measured under Wine with Courier New at 14 widths: the
// characters that fit for a rest of thousands, one or more past them for a
// rest of a few lines, one short of them for a rest of little more than a
// line). Each line must end in the same place whatever the guess: a line that
// the fill lays out near the end of the text and that an edit later lays out
// again with the whole rest after it must not move, or every line after it
// moves too and the box lays out the whole rest of the paragraph again,
// measuring all that follows for each line.
TEST(WordBreak, AFirstWrapRequestEndsTheLineInOnePlaceWhateverTheGuess) {
    struct Line {
        const char* what;
        std::wstring text;
        int expected;
    };
    const Line lines[] = {
        {"a form: an & in the last column that fits", form, width},
        {"a form: fields of one size, an & in the last column", L"a=1+&b=2+&c=3+&d=4+&", width},
        {"a form: no & in the last column", L"aa=1+2&bb=3+4&", 7},
        {"words: a word that starts right after the last column", L"one two a three four", width},
        {"words: a blank past the edge", L"one twoabc four", width + 1},
        {"words: blanks past the edge", L"one twoabc   four", width + 3},
        {"a long word", longWord, width},
        {"TABs: one that fits", L"a\t\u0301b cdefghij", 5},
        {"TABs", tabs, 2},
    };
    for (const Line& line : lines) {
        const int count = static_cast<int>(line.text.size());
        for (int index = width - 1; index <= width + 6 && index <= count; ++index)
            EXPECT_EQ(answer(BreakCalls::fromLineStart, line.text, index, count, WB_LEFT),
                      line.expected)
                << line.what << ", guess " << index;
    }
}

// What a careless procedure reads beyond: an index outside the text, a count
// of zero or less, no text at all, an action it does not know.
TEST(WordBreak, NeverReadsOutsideTheTextAndLengthGiven) {
    struct Edge {
        const char* what;
        int index, count, action, expected;
    };
    const Edge edges[] = {
        {"left past the end", 40, 8, WB_LEFT, 0},
        {"right past the end", 40, 8, WB_RIGHT, 8},
        {"right from before the start", -5, 8, WB_RIGHT, 8},
        {"left from before the start", -5, 8, WB_LEFT, 0},
        {"a delimiter past the end", 8, 8, WB_ISDELIMITER, 0},
        {"a delimiter before the start", -1, 8, WB_ISDELIMITER, 0},
        {"no length", 3, 0, WB_RIGHT, 0},
        {"a length below zero", 3, -4, WB_LEFT, 0},
        {"an unknown action", 3, 8, 7, 0},
    };
    const std::wstring word = L"ABCDEFGH"; // within a line: no wrap in either style
    for (const BreakCalls calls : {BreakCalls::wholeText, BreakCalls::fromLineStart}) {
        for (const Edge& edge : edges)
            EXPECT_EQ(answer(calls, word, edge.index, edge.count, edge.action), edge.expected)
                << edge.what;
        WrapAnswer last;
        EXPECT_EQ(wordBreakAnswer(calls, width, last, nullptr, 0, 5, WB_RIGHT), 0) << "no text";
        // The count alone bounds the text: a short count in a longer block.
        EXPECT_EQ(answer(calls, L"abc def", 0, 3, WB_RIGHT), 3) << "the text cut at count";
        EXPECT_EQ(answer(calls, L"abc def", 3, 3, WB_ISDELIMITER), 0)
            << "the unit at count is not text";
        EXPECT_EQ(answer(calls, L"ab\r\r\n", 2, 4, WB_RIGHT), 3)
            << "a CR at count's end is no CR CR LF";
    }
}

} // namespace
