// The wait cursor while the window works: a fill of a box, a cook, the
// writing of a Save and the pages of a Print.
#pragma once

#include <windows.h>

// Shows the wait cursor from its start to its end, where the window under the
// pointer sets its own cursor again; one inside another changes nothing.
struct WaitCursor {
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// For the main window's WM_SETCURSOR, which its boxes pass on to it: while a
// WaitCursor stands, sets the wait cursor and is true. Only a Print lets the
// pointer's messages in while it works (its Cancel window takes them).
bool keepWaitCursor();
