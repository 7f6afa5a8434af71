#include "../engine/cook_results.h"
#include "../engine/form_text.h"
#include "../engine/memory.h"
#include "../engine/query_parser.h"
#include "../resources/resource.h"
#include "message_owner.h"
#include "shell.h"

// A listing that can't be widened for want of memory is told, and the box is
// emptied: the listing before it must not stand as this cook's.
static void setResultText(void* window, const char* text) {
    HWND result = GetDlgItem(static_cast<HWND>(window), IDC_RESULT);
    double wanted = 0;
    if (setBoxText(result, text, &wanted))
        return;
    SetWindowTextW(result, L"");
    showMemoryShortfall(static_cast<HWND>(window), "Not enough memory!", wanted);
}

static void showOwnedError(void* window, const char* caption, const char* text) {
    MessageBoxA(messageOwner(static_cast<HWND>(window)), text, caption, MB_ICONERROR | MB_OK);
}

void cookSource(HWND window) {
    std::size_t length = 0;
    double wanted = 0;
    char* text = boxBytes(GetDlgItem(window, IDC_SOURCE), &length, &wanted);
    if (!text) {
        showMemoryShortfall(window, "Not enough memory!", wanted);
        return;
    }
    // A whole URL or request cooks as the form it carries; the box keeps it all.
    FormText form;
    if (!findFormText(text, length, form)) {
        showMemoryShortfall(window, "Not enough memory!", static_cast<double>(form.wanted));
        engineFree(text);
        return;
    }
    int16_t count = 0;
    CgiVar* list = decodeFoundForm(text, form, &count);
    if (!list) { // the parser has told why; the window stays as it was
        engineFree(text);
        return;
    }
    const bool lookInside = IsDlgButtonChecked(window, IDC_INSIDE) == BST_CHECKED;
    cookResults(count, list, MainWindowOps{window, setResultText, showOwnedError}, form.uncooked,
                lookInside);
    freeCgiVars(list, count);
    engineFree(text);
    SendDlgItemMessageA(window, IDC_COOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SetFocus(GetDlgItem(window, IDC_RESULT));
    EnableWindow(GetDlgItem(window, IDC_COOK), FALSE);
    EnableWindow(GetDlgItem(window, IDC_SAVE), TRUE);
    EnableWindow(GetDlgItem(window, IDC_PRINT), TRUE);
}

void insideSwitched(HWND window) {
    if (GetWindowTextLengthW(GetDlgItem(window, IDC_SOURCE)) == 0)
        return;
    {
        const WaitCursor waiting;
        cookSource(window);
    }
    SetFocus(GetDlgItem(window, IDC_INSIDE));
}
