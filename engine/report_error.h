// Shows an error to the user: an ownerless message box in the application, a
// line on standard error in the command-line tool, a record in the tests. Each
// program that links the engine supplies it.
#pragma once

void reportError(const char* caption, const char* text);
