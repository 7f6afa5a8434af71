// Finishes a cook: the listing goes into the result box by way of a scratch file,
// and the TAB-delimited record stays in a scratch file of its own.
#pragma once

#include "form_text.h"
#include "query_parser.h"

#include <cstdint>

// What a cook needs of the window that owns the result box.
struct MainWindowOps {
    void* window;
    // Puts the whole listing, one zero-terminated text, into the result box.
    void (*setResultText)(void* window, const char* text);
    // A message box owned by the window, with the error icon and an OK button.
    void (*showError)(void* window, const char* caption, const char* text);
};

// The TAB scratch file of the latest cook that wrote one (engineAlloc); null
// until then. At most one such file exists.
extern char* tabScratchPath;

// Writes the listing of list into the result box and its TAB-delimited record
// into a new TAB scratch file, named in tabScratchPath. The listing ends with
// the line of a body that was not cooked or was cut short, when there is one;
// the record has nothing of it. With lookInside each value of the listing is
// followed by what it holds; the record keeps the values alone. Each failure
// shows its own message and ends the cook; the list stays the caller's.
void cookResults(int16_t count, const CgiVar* list, const MainWindowOps& mainWindow,
                 const UncookedBody& uncooked = {}, bool lookInside = false);

// Deletes the file that tabScratchPath names and forgets the path.
void removeTabScratchFile();
