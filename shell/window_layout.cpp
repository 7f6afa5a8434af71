// Every size is laid out from the first one: the extra width goes to the two
// boxes and the Cook button, which stand between the labels and the buttons
// on the right; the extra height is shared by the two boxes, the source box
// taking the smaller half of an odd pixel. Nothing is placed from where it
// stands now, so a restore gives back the template's places exactly.
#include "window_layout.h"
#include "../resources/resource.h"
#include "box_resize.h"

#include <algorithm>
#include <iterator>

namespace {

// How a control follows the window's width.
enum class Across {
    stays,     // the labels
    stretches, // the boxes and Cook
    right,     // its place to the right edge kept
};
// And its height.
enum class Down {
    top,      // at the top of the source box: Open, About, Exit, its label
    upperBox, // the source box: the upper half of the extra height
    middle,   // at the top of the result box: Cook and Look inside above it, Save, Print, its label
    lowerBox, // the result box: the other half
    bottom,   // its place to the bottom edge kept: the version and credit lines
};

struct Follows {
    int id;
    Across across;
    Down down;
};
constexpr Follows controls[] = {
    {IDC_SOURCE, Across::stretches, Down::upperBox}, {IDC_COOK, Across::stretches, Down::middle},
    {IDC_RESULT, Across::stretches, Down::lowerBox}, {IDC_OPEN, Across::right, Down::top},
    {IDC_ABOUT, Across::right, Down::top},           {IDCANCEL, Across::right, Down::top},
    {IDC_SAVE, Across::right, Down::middle},         {IDC_VERSION, Across::right, Down::bottom},
    {IDC_CREDIT, Across::right, Down::bottom},       {IDC_SOURCE_LABEL, Across::stays, Down::top},
    {IDC_RESULT_LABEL, Across::stays, Down::middle}, {IDC_PRINT, Across::right, Down::middle},
    {IDC_INSIDE, Across::right, Down::middle},
};
constexpr std::size_t controlCount = std::size(controls);

// The first layout, in client coordinates, of the window that remembered it
// once it stood.
HWND laidOut;
SIZE firstClient, firstFrame;
RECT firstPlaces[controlCount];
bool dragging;

RECT placeIn(HWND window, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

RECT targetOf(std::size_t index, LONG wider, LONG taller) {
    RECT place = firstPlaces[index];
    const LONG upper = taller / 2, lower = taller - upper;
    switch (controls[index].across) {
    case Across::stays:
        break;
    case Across::stretches:
        place.right += wider;
        break;
    case Across::right:
        OffsetRect(&place, wider, 0);
        break;
    }
    switch (controls[index].down) {
    case Down::top:
        break;
    case Down::upperBox:
        place.bottom += upper;
        break;
    case Down::middle:
        OffsetRect(&place, 0, upper);
        break;
    case Down::lowerBox:
        place.top += upper;
        place.bottom += upper + lower;
        break;
    case Down::bottom:
        OffsetRect(&place, 0, taller);
        break;
    }
    return place;
}

bool sameSize(const RECT& a, const RECT& b) {
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

struct Move {
    HWND control;
    RECT place;
    UINT flags;
};

// Every move in one batch, so that the window is drawn once, at its new
// layout. Should the batch fail, the system has moved nothing (DeferWindowPos
// documents so), and each control is moved on its own.
void moveAll(const Move* moves, std::size_t count) {
    HDWP batch = BeginDeferWindowPos(static_cast<int>(count));
    for (std::size_t at = 0; batch && at < count; ++at) {
        const RECT& place = moves[at].place;
        batch = DeferWindowPos(batch, moves[at].control, nullptr, place.left, place.top,
                               place.right - place.left, place.bottom - place.top, moves[at].flags);
    }
    if (batch && EndDeferWindowPos(batch))
        return;
    for (std::size_t at = 0; at < count; ++at) {
        const RECT& place = moves[at].place;
        SetWindowPos(moves[at].control, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, moves[at].flags);
    }
}

void layOut(HWND window) {
    if (window != laidOut)
        return;
    RECT client{};
    GetClientRect(window, &client);
    // A screen smaller than the first size may give a maximized window less
    // room; the controls then keep their first places.
    const LONG wider = std::max(0L, client.right - firstClient.cx);
    const LONG taller = std::max(0L, client.bottom - firstClient.cy);
    Move moves[controlCount];
    std::size_t count = 0;
    // The boxes whose size changes, and how they take it.
    HWND boxes[2]{};
    BoxResize resizes[2];
    std::size_t resized = 0;
    for (std::size_t index = 0; index < controlCount; ++index) {
        HWND control = GetDlgItem(window, controls[index].id);
        const RECT target = targetOf(index, wider, taller);
        const RECT now = placeIn(window, control);
        if (EqualRect(&target, &now))
            continue;
        // Drawn afresh at its new place: measured under Wine, controls moved
        // with the bits that the system copies along stood blank on what a
        // maximize gave the window.
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
        const bool box = controls[index].id == IDC_SOURCE || controls[index].id == IDC_RESULT;
        if (box && !sameSize(target, now)) {
            prepareBoxResize(control, dragging, &resizes[resized]);
            if (resizes[resized].way == BoxResize::Way::afterTheDrag)
                flags |= SWP_NOSIZE; // it goes along, cheaply, at its old size
            boxes[resized++] = control;
        }
        moves[count++] = {control, target, flags};
    }
    if (count)
        moveAll(moves, count);
    for (std::size_t at = 0; at < resized; ++at) {
        if (resizes[at].way != BoxResize::Way::afterTheDrag)
            boxResized(boxes[at]);
        finishBoxResize(boxes[at], &resizes[at]);
    }
}

} // namespace

void rememberFirstLayout(HWND window) {
    RECT frame{}, client{};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    firstFrame = {frame.right - frame.left, frame.bottom - frame.top};
    firstClient = {client.right, client.bottom};
    for (std::size_t index = 0; index < controlCount; ++index)
        firstPlaces[index] = placeIn(window, GetDlgItem(window, controls[index].id));
    laidOut = window;
    dragging = false;
}

void limitWindowSize(HWND window, MINMAXINFO* limits) {
    // Asked for before the window's initialisation too, when there is no
    // first size yet.
    if (window != laidOut)
        return;
    limits->ptMinTrackSize.x = firstFrame.cx;
    limits->ptMinTrackSize.y = firstFrame.cy;
}

void startWindowDrag(HWND) {
    dragging = true;
}

void endWindowDrag(HWND window) {
    dragging = false;
    layOut(window);
}

void windowSized(HWND window, WPARAM kind) {
    if (kind != SIZE_MINIMIZED)
        layOut(window);
}
