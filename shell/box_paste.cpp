// A paste is the control's own single insert, which lays a long line out in
// time quadratic in its length, as a single set does (box_fill.cpp); so is the
// redo that its undo leaves. The boxes are subclassed to put such a paste in
// through replaceInBox and to keep its one level of undo here: an undo puts
// back what the paste replaced and selects it, a second one puts the paste
// back and selects that, as the control's own undo does.
//
// How the keys reach it, measured under Wine: Ctrl+V and the context menu's
// Paste send the box WM_PASTE, Ctrl+Z and the menu's Undo WM_UNDO; Shift+Insert
// and Alt+Backspace paste and undo inside the control with no message. The
// documented contract names no message for any key, so each key is taken here,
// and each undo key is an undo for every edit, the control's own too.
// The menu enables its Undo by the control's own undo, which replaceInBox
// leaves holding a replace that changes nothing (box_replace.cpp).
#include "box_paste.h"
#include "../engine/memory.h"
#include "box_letters.h"
#include "box_record.h"
#include "box_replace.h"
#include "shell.h"

#include <cstring>

namespace {

// A copy of count units with a zero after them (engineAlloc), or null.
wchar_t* copyOf(const wchar_t* units, std::size_t count) {
    auto* copy = static_cast<wchar_t*>(engineAlloc((count + 1) * sizeof(wchar_t)));
    if (copy) {
        std::memcpy(copy, units, count * sizeof(wchar_t));
        copy[count] = L'\0';
    }
    return copy;
}

// The clipboard's CF_UNICODETEXT up to its first zero, as the control pastes
// it (engineAlloc), or null.
wchar_t* clipboardText(HWND box, std::size_t* length) {
    if (!OpenClipboard(box))
        return nullptr;
    wchar_t* copy = nullptr;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto* units = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (units) {
        const std::size_t room = GlobalSize(data) / sizeof(wchar_t);
        std::size_t count = 0;
        while (count < room && units[count])
            ++count;
        *length = count;
        copy = copyOf(units, count);
        GlobalUnlock(data);
    }
    CloseClipboard();
    return copy;
}

// A paste through the fill, when it makes a long line; false leaves it to the
// control, also when memory runs short.
bool pasteInPieces(BoxRecord& entry) {
    std::size_t pastedLength = 0, length = 0;
    const EngineBlock pasted{clipboardText(entry.box, &pastedLength)};
    if (!pasted.block || pastedLength == 0)
        return false;
    const EngineBlock current{boxLetters(entry.box, &length)};
    if (!current.block)
        return false;
    const auto* text = static_cast<const wchar_t*>(current.block);
    const auto* paste = static_cast<const wchar_t*>(pasted.block);
    DWORD start = 0, end = 0;
    SendMessageW(entry.box, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    if (end > length || start > end ||
        !replacementHasLongLine(text, length, start, end, paste, pastedLength))
        return false;
    wchar_t* replaced = copyOf(text + start, end - start);
    if (!replaced)
        return false;
    replaceInBox(entry.box, text, length, start, end, paste, pastedLength);
    // An edit, told as the control tells its own paste: the buttons and the
    // box's encoding follow it. Its handler forgets any undo of before.
    SendMessageW(GetParent(entry.box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(entry.box), EN_CHANGE),
                 reinterpret_cast<LPARAM>(entry.box));
    forgetUndo(entry.pasteUndo);
    entry.pasteUndo = {true, start, pastedLength, replaced, end - start};
    return true;
}

// The undo of such a paste, or of its undo. It tells the window no EN_CHANGE:
// the text is as it was, and so is the box's encoding, which an EN_CHANGE of a
// box that it empties would make the code page's. False, the undo forgotten,
// for a box too short for it, which only an edit never told could make.
bool undoInPieces(BoxRecord& entry) {
    PasteUndo& undo = entry.pasteUndo;
    std::size_t length = 0;
    const EngineBlock current{boxLetters(entry.box, &length)};
    const auto* text = static_cast<const wchar_t*>(current.block);
    const std::size_t at = undo.at, end = undo.at + undo.length;
    if (text && end > length) {
        forgetUndo(undo);
        return false;
    }
    wchar_t* replaced = text ? copyOf(text + at, undo.length) : nullptr;
    const EngineBlock back{undo.back}; // what goes back in, freed once it is in
    const std::size_t backLength = undo.backLength;
    undo = PasteUndo{};
    if (replaced) {
        replaceInBox(entry.box, text, length, at, end, static_cast<const wchar_t*>(back.block),
                     backLength);
        undo = {true, at, backLength, replaced, end - at};
    } else {
        // No memory for the redo: the control's own replace, whose own undo
        // is that redo.
        SendMessageW(entry.box, EM_SETSEL, at, end);
        SendMessageW(entry.box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(back.block));
    }
    // What came back stands selected, as after the control's own undo.
    SendMessageW(entry.box, EM_SETSEL, at, at + backLength);
    SendMessageW(entry.box, EM_SCROLLCARET, 0, 0);
    updateButtonStates(GetParent(entry.box));
    return true;
}

LRESULT CALLBACK pastingProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    BoxRecord* entry = boxRecordOf(box);
    if (!entry || !entry->control)
        return DefWindowProcW(box, message, wParam, lParam);
    const WNDPROC control = entry->control;
    switch (message) {
    case WM_PASTE:
        if (pasteInPieces(*entry))
            return 0;
        break;
    case WM_CHAR:
        if (wParam == 0x16) { // Ctrl+V
            SendMessageW(box, WM_PASTE, 0, 0);
            return 0;
        }
        if (wParam == 0x1A) { // Ctrl+Z
            SendMessageW(box, WM_UNDO, 0, 0);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
            SendMessageW(box, WM_PASTE, 0, 0);
            return 0;
        }
        break;
    case WM_SYSKEYDOWN:
        // Alt+Backspace (bit 29: Alt is down) is an undo, as in Windows' own
        // control. Wine's control undoes on it only when bit 13 is set, which
        // a real key leaves clear, so the key is taken here for every edit.
        if (wParam == VK_BACK && (lParam & (1 << 29))) {
            SendMessageW(box, WM_UNDO, 0, 0);
            return 0;
        }
        break;
    case WM_UNDO:
    case EM_UNDO:
        if (entry->pasteUndo.undoable && undoInPieces(*entry))
            return TRUE;
        break;
    case EM_CANUNDO:
        if (entry->pasteUndo.undoable)
            return TRUE;
        break;
    case WM_SETTEXT: // a fill: nothing to undo, as the control has nothing either
    case EM_EMPTYUNDOBUFFER:
        if (!entry->puttingBack) // unless the text is to come back as it was
            forgetUndo(entry->pasteUndo);
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control));
        releaseBoxRecord(box);
        break;
    default:
        break;
    }
    return CallWindowProcW(control, box, message, wParam, lParam);
}

} // namespace

void preparePastes(HWND box) {
    BoxRecord* entry = boxRecordFor(box);
    if (!entry ||
        entry->control) // more boxes than the window has: this one pastes as the control does
        return;
    entry->control = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pastingProc)));
}

void offerPasteUndoAgain(HWND box, const wchar_t* text, std::size_t length) {
    const BoxRecord* entry = boxRecordOf(box);
    if (!entry || !entry->pasteUndo.undoable)
        return;
    const PasteUndo& undo = entry->pasteUndo;
    if (undo.at + undo.length <= length)
        replaceCharacterByItself(box, text, length, undo.at + undo.length);
}

void forgetPasteUndo(HWND box) {
    if (BoxRecord* entry = boxRecordOf(box))
        forgetUndo(entry->pasteUndo);
}
