// The application shell: start-up, the main window, loading and the Cook command.
#pragma once

#include "app_instance.h"
#include "box_text.h"
#include "messages.h"

#include <windows.h>

#include <cstddef>

// By this a second launch hands its argument to the running window. A pointer
// means nothing in another process, so the text travels as WM_COPYDATA whose
// dwData is this number, the text in the code page and its terminating zero as
// the data.
#define WM_OPENPATH (WM_USER + 1001)
// The same hand-over with the text in UTF-16 and its zero unit, for a path
// that the code page does not hold. Builds before it send only WM_OPENPATH.
#define WM_OPENWIDEPATH (0x10000 + WM_OPENPATH)

// The command-line argument, as UTF-8: the tail of the process's own command
// line, or an empty text. Writable, since openPath removes its double quotes
// in place.
extern char* commandArgument;

// The argument part of a command line, as a text inside it: the program name
// and the spaces after it skipped.
char* commandArgumentOf(char* commandLine);
char* getCommandArgument();

INT_PTR CALLBACK MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void updateButtonStates(HWND window);

void cookSource(HWND window);

void openWithDialog(HWND window);
void openDroppedFile(HWND window, HDROP drop);
// Removes every double quote of text in place, as a path given on a command
// line is opened.
void removeDoubleQuotes(char* text);
// Paths here are UTF-8.
void openPath(HWND window, char* path);
void loadIntoSource(HWND window, const char* path, bool focusCook);
