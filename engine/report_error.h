// Shows an error to the user: an ownerless message box in the application, a
// line on standard error in the command-line tool, a record in the tests. Each
// program that links the engine supplies it.
#pragma once

void reportError(const char* caption, const char* text);

// What is told of a scratch file that could not be had, by every command that
// keeps one.
inline constexpr char outOfMemoryCaption[] = "Out of memory!";
inline constexpr char cannotProceedCaption[] = "Cannot proceed!";
inline constexpr char cannotOpenText[] =
    "Failed to open a temporary file to perform the operation!";
inline constexpr char cannotWriteText[] =
    "Failed to write a temporary file to perform the operation!";
