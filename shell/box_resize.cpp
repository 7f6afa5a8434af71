#include "box_resize.h"
#include "../engine/memory.h"
#include "box_fill.h"
#include "box_letters.h"
#include "box_paste.h"
#include "box_record.h"
#include "box_words.h"
#include "wait_cursor.h"
#include "word_break.h"

namespace {

// While the window's border is dragged, a box follows it only if its text is
// no longer than this: laying out short lines costs in proportion to their
// length, and the drag must go on answering (bench/gui-window measures it).
constexpr std::size_t longestDraggedText = 16 * 1024;

void markPuttingBack(HWND box, bool puttingBack) {
    if (BoxRecord* record = boxRecordOf(box))
        record->puttingBack = puttingBack;
}

} // namespace

BoxView viewOf(HWND box) {
    BoxView view;
    // The DWORD form: the LRESULT of EM_GETSEL holds only 16 bits of each end.
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&view.selectionStart),
                 reinterpret_cast<LPARAM>(&view.selectionEnd));
    view.topCharacter =
        SendMessageW(box, EM_LINEINDEX, SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    return view;
}

void restoreView(HWND box, const BoxView& view) {
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != view.selectionStart || end != view.selectionEnd)
        SendMessageW(box, EM_SETSEL, view.selectionStart, view.selectionEnd);
    const LRESULT line = SendMessageW(box, EM_LINEFROMCHAR, view.topCharacter, 0);
    const LRESULT first = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
    if (line != first)
        SendMessageW(box, EM_LINESCROLL, 0, line - first);
}

void prepareBoxResize(HWND box, bool dragging, BoxResize* resize) {
    *resize = BoxResize{};
    resize->view = viewOf(box);
    resize->modified = static_cast<BOOL>(SendMessageW(box, EM_GETMODIFY, 0, 0));
    std::size_t length = 0;
    wchar_t* text = boxLetters(box, &length);
    if (!text) {
        // Unread: laid out by the box itself, slowly for a long line, and not
        // once more, which would take as long again.
        resize->way = dragging ? BoxResize::Way::afterTheDrag : BoxResize::Way::byTheBox;
        return;
    }
    const TextShape shape = shapeOf(text, length);
    const bool longLine = shape.longestLine > longestQuickLine;
    if (dragging && (longLine || length > longestDraggedText)) {
        resize->way = BoxResize::Way::afterTheDrag;
        engineFree(text);
        return;
    }
    if (!longLine) {
        resize->longestWord = shape.longestWord;
        resize->tabs = shape.tabs;
        engineFree(text);
        return;
    }
    resize->way = BoxResize::Way::inPieces;
    resize->text = text;
    resize->length = length;
    GetWindowRect(box, &resize->place);
    MapWindowPoints(nullptr, GetParent(box), reinterpret_cast<POINT*>(&resize->place), 2);
    startFilling();
    markPuttingBack(box, true);
    resize->style = hideFromDrawing(box);
    SetWindowTextW(box, L"");
}

void boxResized(HWND box) {
    noteBoxWidth(box);
}

void finishBoxResize(HWND box, BoxResize* resize) {
    switch (resize->way) {
    case BoxResize::Way::afterTheDrag:
        return;
    case BoxResize::Way::byTheBox:
        if (resize->tabs || resize->longestWord > static_cast<std::size_t>(boxLineLength(box))) {
            // The same font again: the box lays its text out anew, now with
            // the line length of its new size.
            SendMessageW(box, WM_SETFONT, SendMessageW(box, WM_GETFONT, 0, 0), FALSE);
            InvalidateRect(box, nullptr, TRUE);
        }
        restoreView(box, resize->view);
        return;
    case BoxResize::Way::inPieces:
        break;
    }
    const WaitCursor waiting;
    if (!appendInPieces(box, resize->text, resize->length))
        SetWindowTextW(box, resize->text);
    // An undo would take out the last piece.
    SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
    // The text is as it was, so the latest long paste can still be undone.
    offerPasteUndoAgain(box, resize->text, resize->length);
    engineFree(resize->text);
    resize->text = nullptr;
    SendMessageW(box, EM_SETMODIFY, resize->modified, 0);
    restoreView(box, resize->view);
    markPuttingBack(box, false);
    drawAgain(box, resize->style);
    // A window that is not visible uncovers nothing when it moves, so the
    // system drew nothing afresh of the old place that the box, hidden from
    // drawing, left: its old text stood there over the window's face and the
    // controls beside it (seen under Wine with the window's frame its own).
    RedrawWindow(GetParent(box), &resize->place, nullptr,
                 RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
    endFilling();
}
