// Find in a box: the system's modeless Find dialog, what it searched for, and
// the search. The keys that open it and find again are the window's
// (window_keys.cpp), which also routes the dialog's own keys here.
#include "find_text.h"
#include "../engine/memory.h"
#include "box_fill.h"
#include "message_owner.h"
#include "messages.h"

#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cwchar>

namespace {

// Posted to the window by the dialog's request, so that the search, and any
// message it shows, runs outside the dialog's notification. Registered, so
// that no other private message of the window's can take its number.
UINT findCommand;

HWND mainWindow;
UINT findRequest; // the dialog's FINDMSGSTRING

// The dialog reads and writes the request and its text as long as it stands;
// the searched text is kept apart, and outlives the dialog for F3.
constexpr std::size_t findRoom = 512;
wchar_t searched[findRoom];
wchar_t requestText[findRoom];
FINDREPLACEW request;
DWORD searchFlags = FR_DOWN; // the direction and Match case as last chosen
HWND findDialog;
HWND searchedBox; // the box the dialog searches in: where Ctrl+F was pressed

} // namespace

void openFindDialog(HWND window, HWND box) {
    searchedBox = box;
    if (findDialog) { // open already: now for this box
        SetActiveWindow(findDialog);
        HWND field = GetDlgItem(findDialog, edt1);
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        return;
    }
    request = FINDREPLACEW{};
    request.lStructSize = sizeof request;
    request.hwndOwner = window;
    request.Flags = searchFlags | FR_HIDEWHOLEWORD;
    std::wmemcpy(requestText, searched, findRoom);
    request.lpstrFindWhat = requestText;
    request.wFindWhatLen = static_cast<WORD>(findRoom);
    // A dialog that could not be made leaves the window as it was.
    findDialog = FindTextW(&request);
    if (!findDialog)
        return;
    // See handleFindMessage: the letters, whatever the code page holds, and
    // selected, as the dialog selects the text it starts with.
    SetDlgItemTextW(findDialog, edt1, searched);
    SendDlgItemMessageW(findDialog, edt1, EM_SETSEL, 0, -1);
}

namespace {

// `Cannot find "TEXT"`, over the main window while it takes input.
void tellNotFound(HWND window, const wchar_t* what) {
    wchar_t text[findRoom + 16] = L"Cannot find \"";
    std::wcscat(text, what);
    std::wcscat(text, L"\"");
    MessageBoxW(messageOwner(window), text, L"Sorvane", MB_ICONINFORMATION | MB_OK);
}

// The next match in box after its selection (down) or before it (up),
// selected and scrolled into view, found in one read of the box's letters.
void findIn(HWND window, HWND box, bool forward, bool fromDialog) {
    const std::size_t whatLength = std::wcslen(searched);
    if (!whatLength || !box)
        return;
    // As the dialog had it when asked: it may change while a message stands.
    wchar_t asked[findRoom], what[findRoom];
    std::wmemcpy(asked, searched, whatLength + 1);
    std::wmemcpy(what, searched, whatLength + 1);
    std::size_t length = 0;
    const EngineBlock block{boxLetters(box, &length)};
    if (!block.block) {
        showMemoryShortfall(window, "Not enough memory!", static_cast<double>(boxLettersSize(box)));
        return;
    }
    auto* text = static_cast<wchar_t*>(block.block);
    if (!(searchFlags & FR_MATCHCASE)) {
        // Letter by letter, so that every match keeps its place and length.
        CharLowerBuffW(text, static_cast<DWORD>(length));
        CharLowerBuffW(what, static_cast<DWORD>(whatLength));
    }
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::size_t at =
        findLetters(text, length, what, whatLength, forward ? end : start, forward);
    if (at == notFound) {
        tellNotFound(window, asked);
        // The dialog, not the window that owned the message, takes the keys on.
        if (fromDialog && findDialog)
            SetActiveWindow(findDialog);
        return;
    }
    SendMessageW(box, EM_SETSEL, at, at + whatLength);
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

} // namespace

std::size_t findLetters(const wchar_t* text, std::size_t length, const wchar_t* what,
                        std::size_t whatLength, std::size_t from, bool down) {
    if (whatLength == 0 || whatLength > length)
        return notFound;
    from = std::min(from, length);
    if (down) {
        // A plain search: the searcher of <functional> would bring a hash
        // table and a third of the program's size with it.
        const wchar_t* found = std::search(text + from, text + length, what, what + whatLength);
        return found == text + length ? notFound : static_cast<std::size_t>(found - text);
    }
    const wchar_t* found = std::find_end(text, text + from, what, what + whatLength);
    return found == text + from ? notFound : static_cast<std::size_t>(found - text);
}

void startFinding(HWND window) {
    mainWindow = window;
    findRequest = RegisterWindowMessageW(FINDMSGSTRINGW);
    findCommand = RegisterWindowMessageW(L"Sorvane: find from the dialog");
    searched[0] = L'\0';
    searchFlags = FR_DOWN;
    findDialog = nullptr;
    searchedBox = nullptr;
}

void endFinding() {
    if (findDialog)
        DestroyWindow(findDialog);
    findDialog = nullptr;
    mainWindow = nullptr;
}

bool findDialogKey(MSG* message) {
    return findDialog && IsDialogMessageW(findDialog, message);
}

void findAgain(HWND window, HWND box) {
    if (searched[0])
        findIn(window, box, true, false);
    else
        openFindDialog(window, box);
}

bool handleFindMessage(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (findRequest && message == findRequest) {
        // The dialog reports with the window's own request; a registered
        // message can come from anywhere else, with anything in lParam.
        const auto* report = reinterpret_cast<const FINDREPLACEW*>(lParam);
        if (report != &request)
            return true;
        if (report->Flags & FR_DIALOGTERM) {
            findDialog = nullptr;
        } else if (report->Flags & FR_FINDNEXT) {
            searchFlags = report->Flags & (FR_DOWN | FR_MATCHCASE);
            // The documented contract hands over the text in lpstrFindWhat;
            // Wine's FindTextW passes it through the ANSI code page both ways,
            // which turns letters it lacks into "?", while the dialog's own
            // field, a Unicode window, holds them all.
            if (!findDialog ||
                !GetDlgItemTextW(findDialog, edt1, searched, static_cast<int>(findRoom)))
                std::wmemcpy(searched, report->lpstrFindWhat, findRoom);
            searched[findRoom - 1] = L'\0';
            PostMessageW(window, findCommand, 0, 0);
        }
        return true;
    }
    if (!findCommand || message != findCommand)
        return false;
    // Posted before the window closed, or not by the dialog's request at all.
    if (window == mainWindow)
        findIn(window, searchedBox, (searchFlags & FR_DOWN) != 0, true);
    return true;
}
