/*
 * Finds points on a window by asking it with WM_NCHITTEST what lies where, and turns them into
 * xdotool commands that a Unix shell runs. The point finders return screen coordinates, with -1,
 * -1 for no hit, which a caller must check before passing the point to clickAt. dragCorner joins
 * both halves: it finds the corner, presses there, watches the window's thread, then moves.
 */
#include "pointing.h"

#include "driving.h"

::testing::AssertionResult xdotoolOn(const std::string& name, const std::string& words) {
    // The pipe's status is that of head, which succeeds even with no match, so the -n test is what
    // makes a missing window fail.
    const int status = runUnix("w=$(xdotool search --name '" + name +
                               "' | head -1) && [ -n \"$w\" ] && xdotool windowfocus --sync $w && "
                               "xdotool " +
                               words);
    if (status != 0)
        return ::testing::AssertionFailure()
               << "xdotool " << words << " on '" << name << "' ended with " << status;
    return ::testing::AssertionSuccess();
}

POINT centreOf(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    return {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
}

POINT closeBoxOf(HWND window) {
    return captionButtonOf(window, HTCLOSE);
}

POINT captionButtonOf(HWND window, LRESULT hit) {
    RECT frame;
    GetWindowRect(window, &frame);
    // Scanning down from the top right meets the button's top right corner first, so the inner
    // point lies left and down: a hit at 790, 5 gives 787, 8.
    for (LONG y = frame.top; y < frame.top + 40; ++y)
        for (LONG x = frame.right - 1; x > frame.right - 160; --x)
            // A point inside the box, not on its edge.
            if (SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == hit &&
                SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x - 3, y + 3)) == hit)
                return {x - 3, y + 3};
    return {-1, -1};
}

POINT sizingCornerOf(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    // A RECT's right and bottom lie just outside the window, so the diagonal starts one pixel in:
    // 800, 600 is first tried at 799, 599.
    for (LONG inside = 1; inside < 8; ++inside) {
        const POINT at{frame.right - inside, frame.bottom - inside};
        if (SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) == HTBOTTOMRIGHT)
            return at;
    }
    return {-1, -1};
}

std::string clickAt(POINT at, const std::string& click) {
    return "mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + click;
}

::testing::AssertionResult dragCorner(HWND window, const std::string& name, LONG dx, LONG dy,
                                      bool release) {
    const POINT corner = sizingCornerOf(window);
    if (corner.x < 0)
        return ::testing::AssertionFailure() << "no sizing border";
    if (auto pressed = xdotoolOn(name, clickAt(corner, "mousedown 1")); !pressed)
        return pressed;
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    const bool sizing = within([&] {
        GUITHREADINFO info{};
        // GetGUIThreadInfo fails unless cbSize is set first.
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE);
    });
    // Runs even when sizing was not seen, so that with release the button does not stay pressed;
    // that failure is reported afterwards.
    const auto moved = xdotoolOn(name, clickAt({corner.x + dx, corner.y + dy}, "") +
                                           (release ? " mouseup 1" : ""));
    if (!sizing)
        return ::testing::AssertionFailure() << "the window's thread never began sizing";
    return moved;
}
