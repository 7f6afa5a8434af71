#include "hand_over.h"
#include "../engine/memory.h"
#include "../engine/text_encoding.h"
#include "shell.h"

#include <cerrno>
#include <cstring>
#include <cwchar>

namespace {

// The argument as the running copy is to open it, its double quotes already
// removed as the running copy would remove them, made a full path into full
// (widePathRoom units). A relative name means the folder this launch was
// started in, not the running copy's current one, which any of its Open and
// Save As dialogs moves. The wide call makes full a name of any length the
// system takes; the single-byte one stops at 260 characters. Returns 0 when
// made full, else the C library's error number for the failure.
int fullPathOf(const char* argument, wchar_t* full) {
    static wchar_t wide[widePathRoom];
    if (!widenPathAsGivenInto(argument, wide, widePathRoom))
        return ENAMETOOLONG;
    if (!*wide)
        return ENOENT; // as opening an empty name fails
    const DWORD got = GetFullPathNameW(wide, static_cast<DWORD>(widePathRoom), full, nullptr);
    if (got == 0 || got >= widePathRoom)
        return ENAMETOOLONG;
    return 0;
}

// The running copy's window. Between the first launch's mutex and its window
// there is a moment without one, in which a launch right behind it would find
// none: it waits for the window a while, as long as the mutex is held.
constexpr DWORD windowWait = 5000;    // milliseconds
constexpr DWORD windowLookEvery = 50; // milliseconds

enum class Running { window, gone, silent };

Running runningWindow(HANDLE mutex, HWND* running) {
    const DWORD start = GetTickCount();
    while (!(*running = FindWindowA("#32770", "Sorvane"))) {
        // Wakes at once when the copy that held the mutex has ended: this
        // launch holds it now.
        const DWORD waited = WaitForSingleObject(mutex, windowLookEvery);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
            return Running::gone;
        if (GetTickCount() - start >= windowWait)
            return Running::silent;
    }
    return Running::window;
}

} // namespace

// A second launch gives its argument to the running window, which copies it,
// answers at once and only then opens it: this launch ends without waiting
// for the load, the cook, or a message that the user has yet to answer.
bool handOver(char* argument, HANDLE mutex) {
    HWND running = nullptr;
    switch (runningWindow(mutex, &running)) {
    case Running::window:
        break;
    case Running::gone:
        return false;
    case Running::silent:
        showPathFailure(nullptr,
                        "Sorvane is running but shows no window, so the following file could "
                        "not be handed over to it:\n%s",
                        "Failed to hand over the file", argument, 0);
        return true;
    }
    removeDoubleQuotes(argument);
    static wchar_t full[widePathRoom];
    if (const int error = fullPathOf(argument, full)) {
        // Handed over as it stands, the name would be opened in the running
        // copy's folder: another file. This launch says so itself.
        showOpenFailure(nullptr, argument, error);
        return true;
    }
    // The single-byte kind whenever the code page holds the path, so that a
    // running copy of an older build still takes it; the wide one otherwise.
    const std::size_t units = std::wcslen(full);
    std::size_t bytes = 0;
    bool lossless = false;
    char* narrow = narrowText(full, units, TextEncoding::codePage, &bytes, &lossless);
    COPYDATASTRUCT data{};
    if (narrow && lossless) {
        data.dwData = WM_OPENPATH;
        data.cbData = static_cast<DWORD>(bytes + 1);
        data.lpData = narrow;
    } else {
        data.dwData = WM_OPENWIDEPATH;
        data.cbData = static_cast<DWORD>((units + 1) * sizeof(wchar_t));
        data.lpData = full;
    }
    // The window the user works in comes to the front first: the running
    // window, or a box of its own that stands over it and has disabled it
    // (the About box, a Save As dialog), which would lose the keyboard to the
    // disabled window. Done before the send, the request is handled before
    // the hand-over (Wine hands it to the window's thread as a message), so
    // that a message box the open then shows is made by the thread in front
    // and comes to the front itself; done after, it would be handled inside
    // that box's loop and put the disabled window over the box.
    SetForegroundWindow(GetLastActivePopup(running));
    SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    engineFree(narrow);
    return true;
}

namespace {

// What the data of a hand-over gives the running window.
enum class Given { nothing, path, noMemory };
struct HandedOver {
    Given outcome = Given::nothing;
    char* path = nullptr; // for path: UTF-8, a block of this process's own (engineAlloc)
    double wanted = 0;    // for noMemory: the bytes asked for
};

HandedOver pathHandedOver(const wchar_t* wide) {
    HandedOver given;
    given.path = narrowPath(wide);
    given.outcome = given.path ? Given::path : Given::noMemory;
    if (!given.path)
        given.wanted = static_cast<double>(narrowPathSize(wide));
    return given;
}

// A second launch's argument, in either kind: acted on only when the block
// ends with its zero, and copied as UTF-8 into a block of this process's own,
// which openPath may edit.
HandedOver copyHandedOver(const COPYDATASTRUCT* data) {
    if (!data || data->cbData == 0 || !data->lpData)
        return {};
    if (data->dwData == WM_OPENPATH) {
        const char* text = static_cast<const char*>(data->lpData);
        if (text[data->cbData - 1] != '\0')
            return {};
        // The sender's code page is this process's: both run in one session.
        std::size_t units = 0;
        const EngineBlock wide{widenText(text, std::strlen(text), TextEncoding::codePage, &units)};
        if (!wide.block)
            return {Given::noMemory, nullptr, static_cast<double>((units + 1) * sizeof(wchar_t))};
        return pathHandedOver(static_cast<const wchar_t*>(wide.block));
    }
    if (data->dwData == WM_OPENWIDEPATH) {
        const DWORD units = data->cbData / sizeof(wchar_t);
        const wchar_t* text = static_cast<const wchar_t*>(data->lpData);
        if (data->cbData % sizeof(wchar_t) != 0 || text[units - 1] != L'\0')
            return {};
        return pathHandedOver(text);
    }
    return {};
}

// The hand-over's data is the sender's until the message is answered; once it
// is copied, the sender is answered at once, so that it ends without waiting
// for the load, the cook or a message box that the user has yet to answer.
} // namespace

void openHandedOver(HWND window, const COPYDATASTRUCT* data) {
    const HandedOver given = copyHandedOver(data);
    ReplyMessage(TRUE);
    switch (given.outcome) {
    case Given::nothing:
        break;
    case Given::noMemory:
        showMemoryShortfall(window, "Failed to allocate enough memory!", given.wanted);
        break;
    case Given::path:
        openPath(window, given.path);
        engineFree(given.path);
        break;
    }
}
