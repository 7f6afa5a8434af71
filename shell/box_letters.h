// Reading the whole text of one of the window's edit boxes.
#pragma once

#include <windows.h>

#include <cstddef>

// The box's whole text (engineAlloc, a zero after it; *length the units before
// it: what arrived, which the box's length may exceed but never falls short
// of), or null when memory ran out.
wchar_t* boxLetters(HWND box, std::size_t* length);
// The bytes that boxLetters asks for.
std::size_t boxLettersSize(HWND box);
