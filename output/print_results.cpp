#include "output.h"

void printResults(HWND) {}
