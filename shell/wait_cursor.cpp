// A window should set the cursor only while the pointer is over it (the
// documented contract of SetCursor: the cursor is shared with every other
// program), so both ends look where the pointer is first.
#include "wait_cursor.h"

namespace {

int standing; // WaitCursors, one inside another

HCURSOR waitCursor() {
    return LoadCursorA(nullptr, IDC_WAIT); // shared: nothing to destroy
}

// The window of this thread that the pointer is over, or null.
HWND ownWindowUnderPointer(POINT* at) {
    if (!GetCursorPos(at))
        return nullptr;
    HWND under = WindowFromPoint(*at);
    return under && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId() ? under
                                                                                     : nullptr;
}

} // namespace

WaitCursor::WaitCursor() {
    POINT at;
    if (standing++ == 0 && ownWindowUnderPointer(&at))
        SetCursor(waitCursor());
}

WaitCursor::~WaitCursor() {
    POINT at;
    HWND under = --standing == 0 ? ownWindowUnderPointer(&at) : nullptr;
    if (!under)
        return;
    // As a move of the pointer asks: the window, the box under the pointer
    // included, sets its own cursor for the part of it hit.
    const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

bool keepWaitCursor() {
    if (standing == 0)
        return false;
    SetCursor(waitCursor());
    return true;
}
