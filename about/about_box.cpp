#include "about.h"

void showAbout(HWND) {}
