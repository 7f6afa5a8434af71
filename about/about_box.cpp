#include "about.h"

#include "../engine/files.h"
#include "../engine/memory.h"
#include "../engine/report_error.h"
#include "../engine/temp_folder.h"
#include "../engine/text_encoding.h"
#include "../resources/resource.h"
#include "../shell/app_instance.h"
#include "about_settings.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>

// Alive only while the box is open.
static HBRUSH aboutBrush;
static HFONT aboutTitleFont;
static HFONT aboutLinkFont;

// Fixed when Sorvane is built.
static const char homepageUrl[] = SORVANE_HOMEPAGE_URL;

static const char shortcutName[] = "~svurlhp.url";

void showAbout(HWND window) {
    aboutBrush = GetSysColorBrush(COLOR_BTNFACE);
    DialogBoxParamA(appInstance, MAKEINTRESOURCEA(IDD_ABOUT), window, AboutDlgProc, 0);
    // A system colour brush survives this; it is given back all the same.
    DeleteObject(aboutBrush);
    aboutBrush = nullptr;
}

// MS Sans Serif of 8 points in the title's device context.
static HFONT aboutFont(int height, int weight, bool underlined) {
    return CreateFontA(height, 0, 0, 0, weight, FALSE, underlined, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

static void initialise(HWND window) {
    HWND title = GetDlgItem(window, IDC_ABOUT_TITLE);
    HDC dc = GetDC(title);
    if (!dc) // the template's font stays throughout
        return;
    const int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    aboutTitleFont = aboutFont(height, FW_BOLD, false);
    aboutLinkFont = aboutFont(height, FW_DONTCARE, true);
    ReleaseDC(title, dc);
    SendDlgItemMessageA(window, IDC_ABOUT_TITLE, WM_SETFONT,
                        reinterpret_cast<WPARAM>(aboutTitleFont), 0);
    SendDlgItemMessageA(window, IDC_ABOUT_LINK, WM_SETFONT, reinterpret_cast<WPARAM>(aboutLinkFont),
                        0);
}

static void cleanUp() {
    for (HFONT* font : {&aboutTitleFont, &aboutLinkFont}) {
        if (*font)
            DeleteObject(*font);
        *font = nullptr;
    }
}

INT_PTR CALLBACK AboutDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        initialise(window);
        return FALSE;
    case WM_CTLCOLORSTATIC:
        if (GetWindowLongA(reinterpret_cast<HWND>(lParam), GWL_ID) != IDC_ABOUT_LINK)
            return FALSE; // the dialog manager's colours
        {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 255));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        }
        return reinterpret_cast<INT_PTR>(aboutBrush);
    case WM_COMMAND:
        switch (static_cast<WORD>(LOWORD(wParam))) {
        case IDC_ABOUT_OK:
        case IDOK:     // Enter: OK is no default button, so the dialog manager sends IDOK
        case IDCANCEL: // Escape and the close box, as users expect of an About box
            EndDialog(window, 0);
            break;
        case IDC_ABOUT_LINK: // a click and a double click alike
            openHomepage(window);
            break;
        default:
            break;
        }
        return FALSE;
    case WM_DESTROY:
        cleanUp();
        return FALSE;
    default:
        return FALSE;
    }
}

void openHomepage(HWND window) {
    char* path = nullptr;
    switch (scratchFilePath(shortcutName, &path)) {
    case ScratchPath::made:
        break;
    case ScratchPath::noFolder:
        reportError(cannotProceedCaption, cannotOpenText);
        return;
    case ScratchPath::noMemory:
        reportError(outOfMemoryCaption, "Not enough memory for a file path!");
        return;
    }
    std::FILE* shortcut = openTextFile(path);
    if (!shortcut) {
        engineFree(path);
        reportError(cannotProceedCaption, cannotOpenText);
        return;
    }
    std::fprintf(shortcut, "[InternetShortcut]\nURL=%s\n\n", homepageUrl);
    // A shortcut cut short by a full disk would open nothing, or the wrong page.
    if (!closeWrittenFile(shortcut)) {
        engineFree(path);
        reportError(cannotProceedCaption, cannotWriteText);
        return;
    }
    // The shell opens the shortcut by its name in its folder, the path less
    // its last part, both in UTF-16: a folder in any script.
    static wchar_t folder[widePathRoom];
    const bool named = widenPathAsGivenInto(path, folder, widePathRoom);
    engineFree(path);
    if (!named)
        return;
    if (wchar_t* last = std::wcsrchr(folder, L'\\'))
        *last = L'\0';
    ShellExecuteW(window, L"open", L"~svurlhp.url", nullptr, folder, SW_SHOW);
}
