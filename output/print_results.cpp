// The Print command: the result box's text on the printer the user picks, one
// line of text per printed line in the printer's default font, page after page,
// while the "Sorvane Printing" window offers Cancel.
#include "../engine/memory.h"
#include "../resources/resource.h"
#include "../shell/app_instance.h"
#include "output.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>

static_assert(sizeof(PRINTDLGA) == 66, "the Print request of the 32-bit platform");
static_assert(sizeof(DOCINFOA) == 20, "the document of the 32-bit platform");

// Nonzero while the print may go on; cleared by any command of the AbortDlg.
static int printContinue;
// The AbortDlg of the print under way; not cleared afterwards, read only during one.
static HWND abortDialog;

static BOOL CALLBACK AbortProc(HDC, int) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageA(abortDialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return printContinue;
}

static INT_PTR CALLBACK AbortDlgProc(HWND, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        printContinue = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

namespace {

// The printing messages have no owner window.
void tell(const char* caption, const char* text) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

void tellCode(const char* caption, const char* format) {
    char text[80];
    std::snprintf(text, sizeof text, format, static_cast<int>(GetLastError()));
    tell(caption, text);
}

constexpr char pageFailure[] = "An error has occured durning printing.";

// The text copy, released on every path.
struct TextCopy {
    char* bytes;
    ~TextCopy() { engineFree(bytes); }
};

// One print on a device context whose document has started: where the next
// line goes and what the page is like.
struct Page {
    HDC dc;
    int height; // VERTRES
    int width;  // HORZRES
    int counter = 6;
};

bool startFirstPage(const Page& page) {
    if (StartPage(page.dc) > 0)
        return true;
    tellCode("Sorvane: StartPage", "An error has occured during printing (%d).");
    return false;
}

// A Cancel clicked in the AbortDlg takes effect here: the platform may not call
// the abort procedure during page output (Wine calls it only inside StartDocA),
// so the print offers it the queued messages itself before each EndPage.
bool cancelled(const Page& page) {
    if (AbortProc(page.dc, 0))
        return false;
    AbortDoc(page.dc);
    return true;
}

bool breakPage(Page& page) {
    if (cancelled(page) || EndPage(page.dc) <= 0) {
        tell("Sorvane: EndPage", pageFailure);
        return false;
    }
    if (StartPage(page.dc) <= 0) {
        tell("Sorvane: StartPage", pageFailure);
        return false;
    }
    page.counter = 6;
    return true;
}

bool endLastPage(const Page& page) {
    if (!cancelled(page) && EndPage(page.dc) > 0)
        return true;
    tell("Sorvane: EndPage", pageFailure);
    return false;
}

// Without a line height nothing can be placed: the print ends there.
bool unmeasurable(const Page& page) {
    AbortDoc(page.dc);
    tell("Sorvane: GetTextExtentPoint32", pageFailure);
    return false;
}

// How many of the length characters at line fit into room, possibly none, or
// -1 when they can't be measured. First only a few more than the line's
// average width suggests are measured, so that a long line costs time in
// proportion to its length however many pieces it makes.
int fitting(HDC dc, const char* line, int length, int room, int average) {
    if (room <= 0)
        return 0;
    int guess = average > 0 ? room / average * 2 + 16 : length;
    for (;;) {
        const int measured = guess < length ? guess : length;
        int fit = 0;
        SIZE extent{};
        if (!GetTextExtentExPointA(dc, line, measured, room, &fit, nullptr, &extent))
            return -1;
        if (fit < measured || measured == length)
            return fit;
        // All of them fitted: measure twice as many, so the cost stays linear.
        guess = guess < length / 2 ? guess * 2 : length;
    }
}

// One line of the text on its printed lines: where the next character goes.
struct Placing {
    Page& page;
    int lineHeight, margin, tab;
    int x = 0; // from the left of the printable area
    int y = 0;

    // Starts a printed line at the margin, on a new page when this one is full.
    bool startRow() {
        if (page.counter >= page.height / lineHeight && !breakPage(page))
            return false;
        x = margin;
        y = (page.counter - 3) * lineHeight;
        ++page.counter;
        return true;
    }
};

// Draws one line of the text, continued on further printed lines at the same
// margin while it is wider than the printable width. A TAB is a gap to the
// next tab stop, as the result box shows it: the stops stand every eight
// average character widths from the margin, on every printed line alike; a
// TAB whose stop lies beyond the right edge ends the printed line.
bool printLine(Page& page, const char* line, int length, int averageWidth) {
    if (length == 0) {
        line = " ";
        length = 1;
    }
    SIZE extent{};
    if (!GetTextExtentPoint32A(page.dc, line, length, &extent) || extent.cy <= 0 || extent.cx < 0)
        return unmeasurable(page);
    const int average = extent.cx / length;
    Placing at{page, extent.cy, average * 5, (averageWidth > 0 ? averageWidth : 1) * 8};
    if (!at.startRow())
        return false;
    const int right = page.width;
    const char* end = line + length;
    if (!std::memchr(line, '\t', static_cast<std::size_t>(length)) &&
        extent.cx <= right - at.margin) {
        TextOutA(page.dc, at.x, at.y, line, length);
        return true;
    }
    while (line < end) {
        if (*line == '\t') {
            const int stop = at.margin + ((at.x - at.margin) / at.tab + 1) * at.tab;
            ++line;
            if (stop <= right)
                at.x = stop;
            else if (line < end && !at.startRow())
                return false;
            continue;
        }
        const char* run = line;
        while (run < end && *run != '\t')
            ++run;
        const int runLength = static_cast<int>(run - line);
        int piece = fitting(page.dc, line, runLength, right - at.x, average);
        if (piece < 0)
            return unmeasurable(page);
        if (piece == 0 && at.x == at.margin)
            piece = 1; // not even one character fits: it is printed all the same
        if (piece > 0) {
            TextOutA(page.dc, at.x, at.y, line, piece);
            SIZE drawn{};
            if (!GetTextExtentPoint32A(page.dc, line, piece, &drawn))
                return unmeasurable(page);
            at.x += drawn.cx;
            line += piece;
        }
        if (piece < runLength && !at.startRow())
            return false;
    }
    return true;
}

// One copy of the text (length bytes), from the current page on.
bool printCopy(Page& page, const char* text, int length, int averageWidth) {
    const char* end = text + length;
    const char* at = text;
    while (at < end) {
        const char* line = at;
        while (at < end && *at != '\r')
            ++at;
        const int lineLength = static_cast<int>(at - line);
        while (at < end && *at == '\r')
            ++at;
        while (at < end && *at == '\n')
            ++at;
        if (!printLine(page, line, lineLength, averageWidth))
            return false;
    }
    return true;
}

// Prints text (length bytes) copies times over, collated, each copy from a new
// page, on a device context whose document has started.
void printText(HDC dc, const char* text, int length, int copies) {
    Page page{dc, GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, HORZRES)};
    TEXTMETRICA metrics{};
    const int averageWidth = GetTextMetricsA(dc, &metrics) ? metrics.tmAveCharWidth : 0;
    if (!startFirstPage(page))
        return;
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0 && !breakPage(page))
            return;
        if (!printCopy(page, text, length, averageWidth))
            return;
    }
    if (!endLastPage(page))
        return;
    if (EndDoc(dc) <= 0)
        tell("Sorvane: EndDoc", pageFailure);
}

} // namespace

void printResults(HWND window) {
    HWND result = GetDlgItem(window, IDC_RESULT);
    const int size = GetWindowTextLengthA(result) + 1;
    TextCopy copy{static_cast<char*>(engineAlloc(static_cast<std::size_t>(size)))};
    if (!copy.bytes) {
        MessageBoxA(window, "Not enough memory for this operation.", "Print", MB_OK | MB_ICONERROR);
        return;
    }
    const int length = GetWindowTextA(result, copy.bytes, size);

    PRINTDLGA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = window;
    request.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    request.nFromPage = 1;
    request.nToPage = 1;
    request.nCopies = 1;
    const bool chosen = PrintDlgA(&request) != FALSE;
    const DWORD failure = chosen ? 0 : CommDlgExtendedError();
    // Only the device context is used; the settings are not kept.
    if (request.hDevMode)
        GlobalFree(request.hDevMode);
    if (request.hDevNames)
        GlobalFree(request.hDevNames);
    // A Cancel, or the dialog closed, is no failure: nothing more happens.
    if (!chosen && failure == 0)
        return;
    HDC dc = request.hDC;
    // The Copies box: the dialog leaves the copies to the program, since the
    // request does not ask the driver to make them.
    const int copies = request.nCopies > 0 ? request.nCopies : 1;

    printContinue = 1;
    SetAbortProc(dc, AbortProc);
    abortDialog = CreateDialogParamA(appInstance, "AbortDlg", window, AbortDlgProc, 0);
    EnableWindow(window, FALSE);

    DOCINFOA document{};
    document.cbSize = sizeof document;
    document.lpszDocName = "Sorvane Results Document";
    if (StartDocA(dc, &document) == SP_ERROR)
        tellCode("Sorvane: StartDoc", "Printing aborted (%d).");
    else
        printText(dc, copy.bytes, length, copies);

    EnableWindow(window, TRUE);
    DestroyWindow(abortDialog);
    if (dc)
        DeleteDC(dc);
}
