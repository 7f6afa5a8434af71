// Which encoding the text of each of the window's edit boxes came in, so that
// it is read back as the bytes it came as.
#pragma once

#include "../engine/text_encoding.h"

#include <windows.h>

#include <cstddef>

// Readies an empty box of the window: read as the code page, as a box that was
// never filled, and ready for fillBox.
void prepareBox(HWND box);

// Puts a whole byte text into an edit box of the window, as fillBox does. Shown
// by shownEncodingOf, which the box remembers. False
// when memory ran out, the box then as it was and *wanted the bytes asked for.
bool setBoxText(HWND box, const char* text, double* wanted);

// The same for length UTF-16 units that came as encoding (a zero after them).
void setBoxLetters(HWND box, const wchar_t* text, std::size_t length, TextEncoding encoding);

// A loaded file's bytes, read by the byte-order mark they start with: UTF-8
// or UTF-16 (either order) as letters, remembered as UTF-8, the mark not part
// of the text; without a mark as setBoxText. As setBoxText for the rest.
bool setBoxFileText(HWND box, const char* bytes, std::size_t size, double* wanted);

// For a box's EN_CHANGE: a box that an edit has emptied is read as the code
// page from then on, as a box that was never filled.
void noteBoxEdited(HWND box);

// The encoding a box is read back in (the code page for one never filled).
TextEncoding boxEncoding(HWND box);

// The box's text as bytes (engineAlloc, a zero after them; *length the count
// before it): in the box's encoding, or, when that cannot hold one of its
// characters, all of it as UTF-8. Null when memory ran out, *wanted then the
// bytes asked for.
char* boxBytes(HWND box, std::size_t* length, double* wanted);
