// The Print command: the result box's characters on the printer the user
// picks, one line of text per printed line in the printer's default font, page
// after page, while the "Sorvane Printing" window offers Cancel.
#include "../engine/memory.h"
#include "../engine/text_encoding.h"
#include "../resources/resource.h"
#include "../shell/app_instance.h"
#include "../shell/wait_cursor.h"
#include "output.h"

#include <commdlg.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

static_assert(sizeof(PRINTDLGW) == 66, "the Print request of the 32-bit platform");
static_assert(sizeof(DOCINFOW) == 20, "the document of the 32-bit platform");

// Nonzero while the print may go on; cleared by any command of the AbortDlg.
static int printContinue;
// The AbortDlg of the print under way; not cleared afterwards, read only during one.
static HWND abortDialog;

static BOOL CALLBACK AbortProc(HDC, int) {
    MSG message;
    // The wide calls, so that a character for a Unicode window keeps its value.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageW(abortDialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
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

// One print on a device context whose document has started: where the next
// line goes and what the page is like.
struct Page {
    HDC dc;
    int height; // VERTRES
    int width;  // HORZRES
    int counter = 6;
    int tab = 8; // the distance of two tab stops
};

bool startFirstPage(const Page& page) {
    if (StartPage(page.dc) > 0)
        return true;
    tellCode("Sorvane: StartPage", "An error has occured during printing (%d).");
    return false;
}

// A Cancel clicked in the AbortDlg takes effect here: the platform may not call
// the abort procedure during page output (Wine calls it only inside StartDoc),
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

// A printed line never ends between the two units of a surrogate pair.
// The units of the character at at, which lies before end: 2 for a pair.
int unitsOfCharacter(const wchar_t* at, const wchar_t* end) {
    return at + 1 < end && isHighSurrogate(at[0]) && isLowSurrogate(at[1]) ? 2 : 1;
}
int charactersIn(const wchar_t* text, int length) {
    int characters = 0;
    for (const wchar_t *at = text, *end = text + length; at < end; at += unitsOfCharacter(at, end))
        ++characters;
    return characters;
}

// How many of the length units at line fit into room, possibly none, never
// one pair cut in two, or -1 when they can't be measured. First only a few
// more than the line's average width suggests are measured, so that a long
// line costs time in proportion to its length however many pieces it makes.
int fitting(HDC dc, const wchar_t* line, int length, int room, int average) {
    if (room <= 0)
        return 0;
    int guess = average > 0 ? room / average * 2 + 16 : length;
    for (;;) {
        const int measured = guess < length ? guess : length;
        int fit = 0;
        SIZE extent{};
        if (!GetTextExtentExPointW(dc, line, measured, room, &fit, nullptr, &extent))
            return -1;
        if (fit < measured || measured == length) {
            // The platform counts units: a pair whose first half fits goes
            // on the next printed line whole.
            if (fit > 0 && fit < length && isHighSurrogate(line[fit - 1]) &&
                isLowSurrogate(line[fit]))
                --fit;
            return fit;
        }
        // All of them fitted: measure twice as many, so the cost stays linear.
        guess = guess < length / 2 ? guess * 2 : length;
    }
}

// Where the print stands in the text: between two lines, or inside the line
// under way, with the measures that place its printed lines. A plain value,
// so that a page can be printed again from where it began.
struct Flow {
    const wchar_t* next; // the first unit not yet printed
    const wchar_t* end;  // of the text
    bool inLine = false;
    const wchar_t* lineEnd = nullptr;    // the line's CR, or the end of the text
    const wchar_t* afterBreak = nullptr; // where the line after it begins
    int lineHeight = 0, margin = 0, average = 0;
    bool fitsWhole = false; // the line has no TAB and fits on one printed line
};

enum class Begun { line, textEnded, unmeasurable };

// Takes the next line of the text, unless one is under way: a line ends at a
// run of CRs followed by a run of LFs; an LF anywhere else is one of its
// characters. An empty line prints as one space.
Begun beginLine(const Page& page, Flow& flow) {
    if (flow.inLine)
        return Begun::line;
    if (flow.next >= flow.end)
        return Begun::textEnded; // nothing after the last line break
    const wchar_t* line = flow.next;
    const wchar_t* at = line;
    while (at < flow.end && *at != L'\r')
        ++at;
    flow.lineEnd = at;
    while (at < flow.end && *at == L'\r')
        ++at;
    while (at < flow.end && *at == L'\n')
        ++at;
    flow.afterBreak = at;
    if (flow.lineEnd == line) {
        static const wchar_t blank[] = L" ";
        line = blank;
        flow.lineEnd = blank + 1;
    }
    const int length = static_cast<int>(flow.lineEnd - line);
    SIZE extent{};
    if (!GetTextExtentPoint32W(page.dc, line, length, &extent) || extent.cy <= 0 || extent.cx < 0)
        return Begun::unmeasurable;
    flow.next = line;
    flow.inLine = true;
    flow.lineHeight = extent.cy;
    flow.average = extent.cx / charactersIn(line, length);
    flow.margin = flow.average * 5;
    flow.fitsWhole = !std::wmemchr(line, L'\t', static_cast<std::size_t>(length)) &&
                     extent.cx <= page.width - flow.margin;
    return Begun::line;
}

void endLine(Flow& flow) {
    flow.next = flow.afterBreak;
    flow.inLine = false;
}

// Draws the next printed line of the line under way at y, from its margin,
// as much of it as fits: it goes on on further printed lines at the same
// margin while it is wider than the printable width. A TAB is a gap to the
// next tab stop, as the result box shows it: the stops stand every eight
// average character widths from the margin, on every printed line alike; a
// TAB whose stop lies beyond the right edge ends the printed line.
bool printRow(Page& page, Flow& flow, int y) {
    const int right = page.width;
    int x = flow.margin;
    if (flow.fitsWhole) {
        TextOutW(page.dc, x, y, flow.next, static_cast<int>(flow.lineEnd - flow.next));
        endLine(flow);
        return true;
    }
    while (flow.next < flow.lineEnd) {
        if (*flow.next == L'\t') {
            const int stop = flow.margin + ((x - flow.margin) / page.tab + 1) * page.tab;
            ++flow.next;
            if (stop > right)
                break;
            x = stop;
            continue;
        }
        const wchar_t* run = flow.next;
        while (run < flow.lineEnd && *run != L'\t')
            ++run;
        const int runLength = static_cast<int>(run - flow.next);
        int piece = fitting(page.dc, flow.next, runLength, right - x, flow.average);
        if (piece < 0)
            return unmeasurable(page);
        if (piece == 0 && x == flow.margin) // not even one character fits: printed all the same
            piece = unitsOfCharacter(flow.next, run);
        if (piece > 0) {
            TextOutW(page.dc, x, y, flow.next, piece);
            SIZE drawn{};
            if (!GetTextExtentPoint32W(page.dc, flow.next, piece, &drawn))
                return unmeasurable(page);
            x += drawn.cx;
            flow.next += piece;
        }
        if (piece < runLength)
            break;
    }
    if (flow.next >= flow.lineEnd)
        endLine(flow);
    return true;
}

// Prints the text from flow on, from the current page, each page times times
// over before the next one. A page is ended before a printed line when the
// line counter has reached the lines per page of that line's height; the
// first printed line of a new page is drawn on it in any case.
bool printPages(Page& page, Flow flow, int times) {
    Flow pageStart = flow;
    int printed = 1, rows = 0; // copies of this page so far, printed lines on this one
    bool newPage = false;
    for (;;) {
        const Begun begun = beginLine(page, flow);
        if (begun == Begun::unmeasurable)
            return unmeasurable(page);
        const bool ended = begun == Begun::textEnded;
        if (!newPage && (ended || page.counter >= page.height / flow.lineHeight)) {
            if (printed < times && rows > 0) {
                // The same page again, from where it began.
                if (!breakPage(page))
                    return false;
                flow = pageStart;
                ++printed;
                rows = 0;
                newPage = true;
                continue;
            }
            if (ended)
                return true;
            if (!breakPage(page))
                return false;
            printed = 1;
            rows = 0;
        }
        if (ended)
            return true;
        if (rows == 0)
            pageStart = flow;
        newPage = false;
        const int y = (page.counter - 3) * flow.lineHeight;
        ++page.counter;
        ++rows;
        if (!printRow(page, flow, y))
            return false;
    }
}

// Prints text (length units) copies times over on a device context whose
// document has started: collated, each copy from a new page, or page by page,
// each page copies times before the next.
void printText(HDC dc, const wchar_t* text, int length, int copies, bool collated) {
    Page page{dc, GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, HORZRES)};
    TEXTMETRICW metrics{};
    const int averageWidth = GetTextMetricsW(dc, &metrics) ? metrics.tmAveCharWidth : 0;
    page.tab = (averageWidth > 0 ? averageWidth : 1) * 8;
    if (!startFirstPage(page))
        return;
    const Flow whole{text, text + length};
    if (collated) {
        for (int copy = 0; copy < copies; ++copy) {
            if (copy > 0 && !breakPage(page))
                return;
            if (!printPages(page, whole, 1))
                return;
        }
    } else if (!printPages(page, whole, copies)) {
        return;
    }
    if (!endLastPage(page))
        return;
    if (EndDoc(dc) <= 0)
        tell("Sorvane: EndDoc", pageFailure);
}

} // namespace

void printResults(HWND window) {
    // The box's own characters, as UTF-16: a text outside the code page
    // prints as the box shows it.
    HWND result = GetDlgItem(window, IDC_RESULT);
    const int length = GetWindowTextLengthW(result);
    const std::size_t units = static_cast<std::size_t>(length) + 1;
    const EngineBlock copy{
        units <= SIZE_MAX / sizeof(wchar_t) ? engineAlloc(units * sizeof(wchar_t)) : nullptr};
    auto* text = static_cast<wchar_t*>(copy.block);
    if (!text) {
        MessageBoxA(window, "Not enough memory for this operation.", "Print", MB_OK | MB_ICONERROR);
        return;
    }
    const int copied = GetWindowTextW(result, text, static_cast<int>(units));

    // The wide dialog: the "A" one lists a printer whose name the code page
    // can't hold with question marks, and its OK then does nothing.
    PRINTDLGW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = window;
    // Collate starts ticked, as copies always were collated.
    request.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_COLLATE;
    request.nFromPage = 1;
    request.nToPage = 1;
    request.nCopies = 1;
    const bool chosen = PrintDlgW(&request) != FALSE;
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
    // The Copies and Collate boxes: without PD_USEDEVMODECOPIESANDCOLLATE the
    // documented contract leaves both to the program, the count in nCopies
    // and the collation in PD_COLLATE, and the device context makes one copy.
    // Wine's dialog does just that: it returns nCopies and PD_COLLATE as the
    // boxes stand (Collate is disabled while Copies is 1) and writes neither
    // into the device mode, so nothing is multiplied twice.
    const int copies = request.nCopies > 0 ? request.nCopies : 1;
    const bool collated = (request.Flags & PD_COLLATE) != 0;
    const WaitCursor waiting; // over the window; "Sorvane Printing" keeps its own

    printContinue = 1;
    SetAbortProc(dc, AbortProc);
    abortDialog = CreateDialogParamA(appInstance, "AbortDlg", window, AbortDlgProc, 0);
    EnableWindow(window, FALSE);

    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = L"Sorvane Results Document";
    if (StartDocW(dc, &document) == SP_ERROR)
        tellCode("Sorvane: StartDoc", "Printing aborted (%d).");
    else
        printText(dc, text, copied, copies, collated);

    EnableWindow(window, TRUE);
    DestroyWindow(abortDialog);
    if (dc)
        DeleteDC(dc);
}
