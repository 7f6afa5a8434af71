// Turns URL-encoded form text ("a=1&b=hello+world%21") into decoded variables.
#pragma once

#include <cstddef>
#include <cstdint>

// One decoded variable; both texts are heap blocks of their own (engineAlloc),
// owned by whoever holds the list.
struct CgiVar {
    char* name;
    char* value;
};

// The most variables one text may hold: the count is a signed 16-bit number.
inline constexpr int maxCgiVars = 32767;

// Removes the bytes 9 to 13 and 32 from text in place.
void removeWhitespace(char* text);

// The same, returning the length of what is left.
std::size_t removeWhitespaceLength(char* text);

// Cuts text (white space already removed) at "&", decodes each piece and splits
// it at its first "=". Returns the array of variables (cgivars) and writes their
// number into count; after a failure, which it reports, returns null and leaves
// count alone. The text is consumed: it is empty after a successful call, and
// as it was after a failed one.
CgiVar* decodeandaccomodatedata(char* text, int16_t* count);

// How many variables a text (white space removed) of length bytes gives, and
// the length of its longest piece.
struct PieceCount {
    std::size_t pieces;
    std::size_t longest;
};
PieceCount countPieces(const char* text, std::size_t length);

// countPieces for a text that arrives in stretches: each stretch is tallied on
// its own, as it is read and while its bytes are still in the cache, and the
// tallies are joined in order. Offsets count from the start of the whole text.
struct PieceTally {
    std::size_t ampersands = 0;
    std::size_t first = 0;   // the offset of the first "&", when there is one
    std::size_t last = 0;    // and of the last
    std::size_t longest = 0; // the longest piece between two "&" of the stretch
    bool plain = true;       // no white space and no zero byte: nothing to remove or cut
};

// The tally of the bytes of text from offset from up to offset to.
PieceTally tallyPieces(const char* text, std::size_t from, std::size_t to);

// Joins next, the tally of the bytes that follow those of tally, onto it.
void joinTally(PieceTally& tally, const PieceTally& next);

// What countPieces gives for a plain text of length bytes, all of them tallied.
PieceCount countOfTally(const PieceTally& tally, std::size_t length);

// False, having reported it, when a text holds more than maxCgiVars variables.
bool withinVarLimit(const PieceCount& counted);

// Receives each variable as it is decoded; both texts are zero-terminated and
// last only until it returns. Returning false stops the parse.
using VarTaker = bool (*)(void* context, const char* name, std::size_t nameLength,
                          const char* value, std::size_t valueLength);

// Parses the first length bytes of text (white space removed) as
// decodeandaccomodatedata does, counted by countPieces, but hands each variable
// to take instead of keeping a list; the text is not changed. Returns false
// after a failure, which it reports (too many variables, memory), and when take
// stops it. Once the first variable is handed on, no memory is asked for. A
// piece longer than counted, in a text changed meanwhile, is cut to that length.
bool decodeEachVar(const char* text, std::size_t length, const PieceCount& counted, VarTaker take,
                   void* context);

// A list being made a variable at a time, with room for all of them.
struct CgiVarList {
    CgiVar* cgivars = nullptr;
    int16_t made = 0;
};

// Room for count variables (one at least), as decodeandaccomodatedata takes
// it; false, having reported it as that does, when it cannot be had.
bool startCgiVars(CgiVarList& list, std::size_t count);

// Keeps a copy of a variable whose value is head followed by tail, each
// given by its length; false, having reported it, when memory runs out.
bool keepCgiVar(CgiVarList& list, const char* name, std::size_t nameLength, const char* head,
                std::size_t headLength, const char* tail, std::size_t tailLength);

// A VarTaker whose context is a CgiVarList.
bool keepEachVar(void* context, const char* name, std::size_t nameLength, const char* value,
                 std::size_t valueLength);

// Reports that memory for the variables ran out, as the parser does.
void reportNoMemoryForVars();

// Releases every name and value of the first count variables, and the array.
void freeCgiVars(CgiVar* list, int count);

// Returns a new text (engineAlloc) holding what stood before the first separator
// and leaves in text what followed it; with no separator, the new text is all of
// it and text becomes empty. Returns null, text unchanged, when memory runs out.
char* splitAt(char* text, char separator);

// Decodes "+" and "%XY" in the first length bytes of text in place and returns
// the decoded length. A "%" with fewer than two bytes after it within those
// length bytes is kept as it stands, so nothing past them is read.
std::size_t urlDecode(char* text, std::size_t length);

// urlDecode from in to out, which do not overlap, as far as the first zero
// byte that an escape yields: the text ends there. Returns the length decoded
// before it. out has room for length bytes; nothing beyond length bytes of
// either is touched.
std::size_t urlDecodeTo(char* out, const char* in, std::size_t length);

// urlDecode over a whole zero-terminated text, keeping it terminated.
void urlDecodeInPlace(char* text);

// The byte that the two bytes at pair encode. Any two bytes give a value:
// 0-9, A-F and a-f as hexadecimal digits, every other byte by the same rule.
unsigned char hexPairValue(const char* pair);
