// The About box: a command of the main window.
#pragma once

#include <windows.h>

void showAbout(HWND window);
