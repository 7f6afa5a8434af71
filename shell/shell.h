// The application shell: start-up, the main window, loading and the Cook command.
#pragma once

#include "app_instance.h"
#include "box_encoding.h"
#include "box_fill.h"
#include "box_paste.h"
#include "hand_over.h"
#include "messages.h"
#include "wait_cursor.h"

#include <windows.h>

#include <cstddef>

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
// The check box "Look inside values" was ticked or cleared: a source is
// cooked again at once, and the box keeps the keyboard.
void insideSwitched(HWND window);

void openWithDialog(HWND window);
void openDroppedFile(HWND window, HDROP drop);
// Removes every double quote of text in place, as a path given on a command
// line is opened.
void removeDoubleQuotes(char* text);
// Paths here are UTF-8.
void openPath(HWND window, char* path);
void loadIntoSource(HWND window, const char* path, bool focusCook);
