// The output of results: the Save and Print commands of the main window.
#pragma once

#include <windows.h>

void saveResults(HWND window);
void printResults(HWND window);
