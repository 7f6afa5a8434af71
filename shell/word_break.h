// Where the window's edit boxes may break a line and where a word move stops.
#pragma once

#include <windows.h>

// The word-break procedure of both boxes (EM_SETWORDBREAKPROC), to the
// documented contract: text and count are all it reads.
int CALLBACK EditWordBreakProcW(LPWSTR text, int index, int count, int action);

// How many characters a line of the boxes holds, which the in-word break of a
// wrap request uses. Both boxes are of one size and font.
void setWordBreakLineLength(int characters);
