#include "output.h"

void saveResults(HWND) {}
