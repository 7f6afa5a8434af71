// The module's instance handle, kept for the whole run: the dialogs of every
// command are made from its resources.
#pragma once

#include <windows.h>

extern HINSTANCE appInstance;
