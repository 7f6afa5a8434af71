#include "../engine/cook_results.h"
#include "../engine/form_text.h"
#include "../engine/memory.h"
#include "../engine/query_parser.h"
#include "../resources/resource.h"
#include "message_owner.h"
#include "shell.h"

#include <cstring>

static void setResultText(void* window, const char* text) {
    setBoxText(GetDlgItem(static_cast<HWND>(window), IDC_RESULT), text);
}

static void showOwnedError(void* window, const char* caption, const char* text) {
    MessageBoxA(messageOwner(static_cast<HWND>(window)), text, caption, MB_ICONERROR | MB_OK);
}

void cookSource(HWND window) {
    HWND source = GetDlgItem(window, IDC_SOURCE);
    const std::size_t size = static_cast<std::size_t>(GetWindowTextLengthA(source)) + 2;
    char* text = static_cast<char*>(engineAlloc(size));
    if (!text) {
        showMemoryShortfall(window, "Not enough memory!", static_cast<double>(size));
        return;
    }
    GetWindowTextA(source, text, static_cast<int>(size));
    // A whole URL or request cooks as the form it carries; the box keeps it all.
    FormText form;
    if (!findFormText(text, std::strlen(text), form)) {
        showMemoryShortfall(window, "Not enough memory!", static_cast<double>(form.wanted));
        engineFree(text);
        return;
    }
    char* formText = formTextIn(text, form);
    removeWhitespace(formText);
    int16_t count = 0;
    CgiVar* list = decodeandaccomodatedata(formText, &count);
    if (!list) { // the parser has told why; the window stays as it was
        engineFree(text);
        return;
    }
    cookResults(count, list, MainWindowOps{window, setResultText, showOwnedError}, form.uncooked);
    freeCgiVars(list, count);
    engineFree(text);
    SendDlgItemMessageA(window, IDC_COOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SetFocus(GetDlgItem(window, IDC_RESULT));
    EnableWindow(GetDlgItem(window, IDC_COOK), FALSE);
    EnableWindow(GetDlgItem(window, IDC_SAVE), TRUE);
    EnableWindow(GetDlgItem(window, IDC_PRINT), TRUE);
}
