// Bytes and letters: how the program's byte texts and paths become the UTF-16
// text of the window system and back. The engine's own texts stay bytes; only
// where a text meets a box, a dialog or a file name is it converted, and every
// such conversion is here.
#pragma once

#include <cstddef>

// Whether length bytes are UTF-8 by the strict definition: no overlong form, no
// encoded surrogate (U+D800 to U+DFFF), nothing above U+10FFFF and no sequence
// cut short.
bool isStrictUtf8(const char* bytes, std::size_t length);

// Whether a box shows these bytes as UTF-8: strict UTF-8 holding at least one
// byte of 128 or above. Plain ASCII reads the same either way, and everything
// else is taken as the ANSI code page.
bool showsAsUtf8(const char* bytes, std::size_t length);

// The ways a byte text is read as letters: the ANSI code page, UTF-8, and one
// letter a byte (ISO 8859-1, U+0000 to U+00FF), which gives back every byte
// text as it was, for one that the code page cannot.
enum class TextEncoding { codePage, utf8, latin1 };

// The encoding a box shows these bytes in, by showsAsUtf8.
TextEncoding encodingOf(const char* bytes, std::size_t length);

// The byte-order mark a file starts with, which says how its text is stored.
enum class ByteOrderMark { none, utf8, utf16LittleEndian, utf16BigEndian };
ByteOrderMark byteOrderMarkOf(const char* bytes, std::size_t length);

// The size in bytes of such a mark: 3, 2 or 0.
std::size_t byteOrderMarkSize(ByteOrderMark mark);

// UTF-16: a character outside the Basic Multilingual Plane is two units, a
// high surrogate and a low one, and no text is ever cut between them.
inline bool isHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool isLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

#ifdef _WIN32

// The encoding a box shows length bytes in: UTF-8 by showsAsUtf8, else the
// code page where it reads them as letters that it writes back as the very
// same bytes, else one letter a byte. A double-byte code page such as 932
// (Japanese) has bytes that lead a pair and mean nothing alone, or before a
// byte that cannot follow them; read anyway, they would come back as others.
TextEncoding shownEncodingOf(const char* bytes, std::size_t length);

// The length bytes read as encoding, in a new block (engineAlloc) of UTF-16
// ending with a zero; *wideLength gets the count of UTF-16 units before it.
// Null when the block was not had, *wideLength then the count asked for.
wchar_t* widenText(const char* bytes, std::size_t length, TextEncoding encoding,
                   std::size_t* wideLength);

// length UTF-16 units as bytes of encoding, in a new block (engineAlloc) ending
// with a zero; *byteLength gets the count of bytes before it. *lossless tells
// whether every character was held exactly: a letter that the code page lacks,
// which would become a default character or a look-alike ("L" for "Ł"), is a
// loss. Null when the block was not had, *byteLength then the count asked for.
char* narrowText(const wchar_t* text, std::size_t length, TextEncoding encoding,
                 std::size_t* byteLength, bool* lossless);

// How a file's text that starts with the given mark reads: as letters, or as
// the bytes after the mark, like any byte text.
enum class MarkedText { letters, asBytes, noMemory };

// The length bytes that follow mark in a file, as letters when the mark says
// Unicode: UTF-8 that is strict, up to its first zero byte, or UTF-16 of
// either order, up to its first zero unit (a last odd byte is half a unit and
// no character). *letters then gets a new block (engineAlloc) ending with a
// zero and *units the count before it. asBytes for no mark, and for a UTF-8
// mark before bytes that are not UTF-8 after all; noMemory when the block was
// not had, *units then the count asked for.
MarkedText widenMarkedText(ByteOrderMark mark, const char* bytes, std::size_t length,
                           wchar_t** letters, std::size_t* units);

// widenText into a caller's buffer of room units, the zero included; returns
// the units before the zero. A text that does not fit gives the empty text:
// room as many units as length bytes always fits.
std::size_t widenTextInto(const char* bytes, std::size_t length, TextEncoding encoding,
                          wchar_t* buffer, std::size_t room);

// A path the system gave, as UTF-8 in a new block (engineAlloc); null when
// memory runs out.
char* narrowPath(const wchar_t* path);

// Room for any path the system takes, in UTF-16 units with the terminator: its
// wide calls know none longer.
constexpr std::size_t widePathRoom = 32768;

// A path kept as UTF-8 in UTF-16, and back, into a caller's buffer of room
// units or bytes, so that opening a file takes no memory of its own. The
// letters as given: not made full, no prefix, for a path that is shown or
// handed on (a file call takes widenPathForFileCallsInto's). False when path
// is not UTF-8 or does not fit with its terminator (buffer is then left empty).
bool widenPathAsGivenInto(const char* path, wchar_t* buffer, std::size_t room);
bool narrowPathInto(const wchar_t* path, char* buffer, std::size_t room);

// The bytes of a UTF-8 text that narrowPathInto makes of path, its terminator
// included; 0 for none.
std::size_t narrowPathSize(const wchar_t* path);

#endif
