// The output of results: the Save and Print commands of the main window.
#pragma once

#include <windows.h>

// What a save wrote: the result box's text, the TAB-delimited record of the
// latest cook, or nothing (cancelled, or failed and told).
enum class Saved { nothing, listing, record };

Saved saveResults(HWND window);
void printResults(HWND window);
