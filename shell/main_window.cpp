#include "../about/about.h"
#include "../engine/cook_results.h"
#include "../engine/memory.h"
#include "../engine/text_encoding.h"
#include "../output/output.h"
#include "../resources/resource.h"
#include "find_text.h"
#include "shell.h"
#include "window_layout.h"

#include <cstring>
#include <initializer_list>

static HFONT versionFont;
static HFONT boxFont;
static HFONT labelFont;
// The caption's small icon, made by LoadImage for the window and destroyed with
// it; the big one is the shared icon of LoadIcon.
static HICON smallIcon;

// How many calls of MainDlgProc are under way, and whether the window has been
// told to close. EndDialog only marks the dialog as ended and posts a message
// to wake the loop that runs at that moment; when a message box or dialog of
// the window's own is up, that is its loop, and the main dialog's loop would
// sleep on. The wake-up is posted again once the outermost call is over.
static int handling;
static bool closing;

// Courier New of the given character height, for the boxes and their labels.
static HFONT courierFont(int height) {
    return CreateFontA(height, 0, 0, 0, FW_DONTCARE, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                       "Courier New");
}

static void setFont(HWND window, int control, HFONT font) {
    SendDlgItemMessageA(window, control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

static void enable(HWND window, int control, bool enabled) {
    EnableWindow(GetDlgItem(window, control), enabled);
}

// The program's icon in the caption, the taskbar and Alt+Tab.
static void setIcons(HWND window) {
    smallIcon = static_cast<HICON>(LoadImageA(appInstance, "SORVANEBIG", IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageA(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(appInstance, "SORVANEBIG")));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
}

static void initialise(HWND window) {
    setIcons(window);
    rememberFirstLayout(window);
    startFinding(window);
    versionFont = CreateFontA(14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              "MS Sans Serif");
    // Without a limit an edit box takes at most 30,000 characters of input, so
    // a paste would be cut short; 0 asks for the largest the platform allows.
    SendDlgItemMessageA(window, IDC_SOURCE, EM_SETLIMITTEXT, 0, 0);
    SendDlgItemMessageA(window, IDC_RESULT, EM_SETLIMITTEXT, 0, 0);
    HWND source = GetDlgItem(window, IDC_SOURCE);
    HDC dc = GetDC(source);
    if (!dc)
        return;
    const int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    boxFont = courierFont(height);
    labelFont = courierFont(height);
    ReleaseDC(source, dc);
    setFont(window, IDC_SOURCE_LABEL, labelFont);
    setFont(window, IDC_RESULT_LABEL, labelFont);
    setFont(window, IDC_VERSION, versionFont);
    setFont(window, IDC_SOURCE, boxFont);
    setFont(window, IDC_RESULT, boxFont);
    prepareBox(GetDlgItem(window, IDC_SOURCE));
    prepareBox(GetDlgItem(window, IDC_RESULT));
    preparePastes(GetDlgItem(window, IDC_SOURCE));
    preparePastes(GetDlgItem(window, IDC_RESULT));
    enable(window, IDC_COOK, false);
    enable(window, IDC_SAVE, false);
    enable(window, IDC_PRINT, false);
    DragAcceptFiles(window, TRUE);
    if (std::strlen(commandArgument) > 1)
        openPath(window, commandArgument);
}

static void cleanUp() {
    endFinding();
    for (HFONT* font : {&boxFont, &versionFont, &labelFont}) {
        if (*font)
            DeleteObject(*font);
        *font = nullptr;
    }
    if (smallIcon)
        DestroyIcon(smallIcon);
    smallIcon = nullptr;
    removeTabScratchFile();
}

// Open, Save, Print and About each wait in a modal loop of their own, in which
// the window's messages go on being handled. None starts inside another: the
// window is disabled while one runs, and should a click reach it all the same,
// it is not acted on.
static bool commandUnderWay;

static void runCommand(HWND window, void (*command)(HWND)) {
    if (commandUnderWay)
        return;
    commandUnderWay = true;
    command(window);
    commandUnderWay = false;
}

static void route(HWND window, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDC_OPEN:
        runCommand(window, openWithDialog);
        break;
    case IDC_COOK: {
        const WaitCursor waiting;
        cookSource(window);
        break;
    }
    case IDC_SOURCE:
    case IDC_RESULT:
        if (HIWORD(wParam) == EN_CHANGE && !fillingBox()) {
            noteBoxEdited(GetDlgItem(window, LOWORD(wParam)));
            forgetPasteUndo(GetDlgItem(window, LOWORD(wParam)));
            updateButtonStates(window);
        }
        break;
    case IDC_INSIDE:
        if (HIWORD(wParam) == BN_CLICKED)
            insideSwitched(window);
        break;
    case IDC_SAVE:
        runCommand(window, saveResults);
        break;
    case IDC_PRINT:
        runCommand(window, printResults);
        break;
    case IDC_ABOUT:
        runCommand(window, showAbout);
        break;
    default:
        break;
    }
}

// Every close comes here: Exit, Escape, Alt+F4, the close box and WM_CLOSE all
// reach the dialog as IDCANCEL.
static void closeMainWindow(HWND window) {
    closing = true;
    endFinding();
    EndDialog(window, 0);
}

static INT_PTR handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        initialise(window);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            closeMainWindow(window);
            return TRUE;
        }
        route(window, wParam);
        return FALSE;
    case WM_DROPFILES:
        openDroppedFile(window, reinterpret_cast<HDROP>(wParam));
        return FALSE;
    case WM_SETCURSOR:
        if (!keepWaitCursor())
            return FALSE;
        SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_COPYDATA: {
        // A command's box may stand; whatever the hand-over shows, the window
        // stays as disabled as that box left it, until the box is over.
        const bool wasEnabled = IsWindowEnabled(window) != FALSE;
        openHandedOver(window, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        if (!wasEnabled)
            EnableWindow(window, FALSE);
        return TRUE;
    }
    case WM_GETMINMAXINFO:
        limitWindowSize(window, reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case WM_ENTERSIZEMOVE:
        startWindowDrag(window);
        return FALSE;
    case WM_EXITSIZEMOVE:
        endWindowDrag(window);
        return FALSE;
    case WM_SIZE:
        windowSized(window, wParam);
        return FALSE;
    case WM_DESTROY:
        cleanUp();
        return FALSE;
    default:
        handleFindMessage(window, message, wParam, lParam);
        return FALSE;
    }
}

INT_PTR CALLBACK MainDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++handling;
    const INT_PTR result = handle(window, message, wParam, lParam);
    if (--handling == 0 && closing) {
        closing = false;
        PostMessageA(window, WM_NULL, 0, 0); // now the main dialog's loop takes it
    }
    return result;
}

void updateButtonStates(HWND window) {
    enable(window, IDC_COOK, GetWindowTextLengthW(GetDlgItem(window, IDC_SOURCE)) > 2);
    const bool results = GetWindowTextLengthW(GetDlgItem(window, IDC_RESULT)) > 0;
    enable(window, IDC_SAVE, results);
    enable(window, IDC_PRINT, results);
}
