// The main window runs in the dialog manager's own modal loop, which gives
// dialog keys (Tab, Enter, Escape, Alt with a letter) to the main window
// alone: a modeless dialog gets them only through IsDialogMessage in the loop
// that fetches its messages. So a message hook on the window's thread routes
// the Find dialog's keys, in that loop and in any other that runs (a message
// box, a common dialog), and takes the window's own keys before the control
// that has the focus sees them: the boxes are the system's edit controls, and
// the buttons do not know these keys. What it takes is posted to the window,
// so that nothing modal runs inside the hook. A key taken never reaches
// TranslateMessage, so no character follows it: Ctrl+Enter puts no line
// break into the box, and Ctrl+A no character that the control beeps at.
#include "window_keys.h"
#include "../resources/resource.h"
#include "find_text.h"

#include <iterator>

namespace {

// Posted to the window: wParam the key's place in windowKeys, lParam the
// control it was pressed in. Registered, so that no other private message of
// the window's can take its number.
UINT keyCommand;
HWND mainWindow;
HHOOK keyHook;

enum class Where { box, window }; // a box, or any control of the main window
enum class Action { openFind, findAgain, selectAll, press };

struct WindowKey {
    WORD key;
    bool control; // with Ctrl, or without it; never with Shift or Alt
    Where where;
    Action action;
    int button = 0; // for press: the button whose command the key gives
};

const WindowKey windowKeys[] = {
    {'F', true, Where::box, Action::openFind},
    {VK_F3, false, Where::box, Action::findAgain},
    {'A', true, Where::box, Action::selectAll},
    {VK_RETURN, true, Where::box, Action::press, IDC_COOK},
    {'O', true, Where::window, Action::press, IDC_OPEN},
    {'S', true, Where::window, Action::press, IDC_SAVE},
    {'P', true, Where::window, Action::press, IDC_PRINT},
};

bool down(int key) {
    return GetKeyState(key) < 0;
}

bool isBox(HWND window) {
    return mainWindow && window &&
           (window == GetDlgItem(mainWindow, IDC_SOURCE) ||
            window == GetDlgItem(mainWindow, IDC_RESULT));
}

bool isIn(Where where, HWND window) {
    if (where == Where::box)
        return isBox(window);
    return mainWindow && window && (window == mainWindow || IsChild(mainWindow, window));
}

// A key of the window's pressed in one of its controls, taken from it before
// it sees it. A key in the Find dialog or any other dialog is that dialog's.
bool takeWindowKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || down(VK_MENU) || down(VK_SHIFT))
        return false;
    for (const WindowKey& key : windowKeys) {
        if (message.wParam != key.key || down(VK_CONTROL) != key.control ||
            !isIn(key.where, message.hwnd))
            continue;
        PostMessageW(mainWindow, keyCommand, static_cast<WPARAM>(&key - windowKeys),
                     reinterpret_cast<LPARAM>(message.hwnd));
        return true;
    }
    return false;
}

// A message the hook has dealt with is turned into WM_NULL: the hook's result
// is ignored, and the loop then dispatches nothing.
LRESULT CALLBACK routeKeys(int code, WPARAM removed, LPARAM lParam) {
    auto* message = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && removed == PM_REMOVE && message->message >= WM_KEYFIRST &&
        message->message <= WM_KEYLAST) {
        if (findDialogKey(message) || takeWindowKey(*message)) {
            message->message = WM_NULL;
            message->wParam = 0;
            message->lParam = 0;
        }
    }
    return CallNextHookEx(keyHook, code, removed, lParam);
}

// What the key's button does when clicked, and nothing while the button, or
// the window under a box of its own, takes no input.
void pressButton(HWND window, int id) {
    HWND button = GetDlgItem(window, id);
    if (IsWindowEnabled(window) && IsWindowEnabled(button))
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
}

} // namespace

void startWindowKeys(HWND window) {
    mainWindow = window;
    keyCommand = RegisterWindowMessageW(L"Sorvane: a key of the window");
    if (!keyHook)
        keyHook = SetWindowsHookExW(WH_GETMESSAGE, routeKeys, nullptr, GetCurrentThreadId());
}

void endWindowKeys() {
    if (keyHook)
        UnhookWindowsHookEx(keyHook);
    keyHook = nullptr;
    mainWindow = nullptr;
}

bool handleWindowKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!keyCommand || message != keyCommand)
        return false;
    HWND at = reinterpret_cast<HWND>(lParam);
    // Posted before the window closed, or not by the hook at all.
    if (window != mainWindow || wParam >= std::size(windowKeys) ||
        !isIn(windowKeys[wParam].where, at))
        return true;
    const WindowKey& key = windowKeys[wParam];
    switch (key.action) {
    case Action::openFind:
        openFindDialog(window, at);
        break;
    case Action::findAgain:
        findAgain(window, at);
        break;
    case Action::selectAll:
        SendMessageW(at, EM_SETSEL, 0, -1);
        break;
    case Action::press:
        pressButton(window, key.button);
        break;
    }
    return true;
}
