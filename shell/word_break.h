// Where the window's edit boxes may break a line and where a word move stops.
#pragma once

#include <windows.h>

// The two ways an edit control calls its word-break procedure. The documented
// one gives it the whole text, count its full length, and does not say whether
// a call is a wrap or a caret move. Wine's gives it the text from the start of
// the visual line in question: for a wrap request count is the rest of the
// paragraph, for a word move or a double click the length of that line.
enum class BreakCalls { wholeText, fromLineStart };

// The wrap request that a box's procedure answered last. Wine's box asks
// again for the same line, one short of the answer, when it measures that
// answer too wide; any other request is a first one for a line.
struct WrapAnswer {
    const wchar_t* text = nullptr;
    int count = 0, answer = 0;
};

// The answer to one call of the boxes' word-break procedure, made in the given
// style by a box whose lines hold lineLength characters and that answered
// last as last holds (which the answer to a wrap request updates). In the
// whole-text style every answer is that of a plain procedure of the contract:
// words separated by white space, and a CR LF or CR CR LF one word of its
// own. So is every answer in Wine's style but to a wrap request, which is told
// by its text: wider than a line, as no single visual line can be.
int wordBreakAnswer(BreakCalls calls, int lineLength, WrapAnswer& last, const wchar_t* text,
                    int index, int count, int action);

// Gives an empty box a word-break procedure of its own, which knows how many
// characters a line of that box holds.
void installWordBreak(HWND box);

// Measures again how many characters a line of the box holds, after its size
// or its font changed.
void noteBoxWidth(HWND box);

// How many characters a line of the box holds, as last measured; 80 for a box
// without the procedure.
int boxLineLength(HWND box);

// The style in which this system's edit controls call, as seen once in a
// hidden box of its own.
BreakCalls systemBreakCalls();
