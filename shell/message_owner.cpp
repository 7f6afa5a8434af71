#include "message_owner.h"

HWND messageOwner(HWND window) {
    if (!window || IsWindowEnabled(window))
        return window;
    // A box over a box: the last one the user worked in of each in turn,
    // until one takes input. A few steps are all a run of boxes can need.
    HWND over = window;
    for (int step = 0; step < 8; ++step) {
        HWND popup = GetLastActivePopup(over);
        if (!popup || popup == over)
            return nullptr;
        if (IsWindowEnabled(popup) && IsWindowVisible(popup))
            return popup;
        over = popup;
    }
    return nullptr;
}
