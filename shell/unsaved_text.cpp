// What is saved of each box. The source box's text is kept when it came from
// a file and has not been edited since, or when a save kept a cook of it: a
// user who saved the listing has what the form gave. The result box's text
// is kept when it is a cook of a kept source, or was saved as text since its
// last edit, or is an unedited cook whose TAB record was saved: the record
// holds every variable of that listing, but none of a hand edit.
#include "unsaved_text.h"
#include "../resources/resource.h"

namespace {

struct Keeping {
    bool kept = true;       // a file holds the text, or what it follows from
    bool sinceCook = false; // unedited since the latest cook
};
Keeping source, result;
bool recordOfCook; // the TAB scratch file holds the latest cook's record

} // namespace

void startUnsavedText() {
    source = result = Keeping{};
    recordOfCook = false;
}

void noteSourceLoaded() {
    source = {true, false};
}

void noteUserEdit(int box) {
    (box == IDC_SOURCE ? source : result) = {false, false};
}

void noteCooked() {
    result = {source.kept, true};
    source.sinceCook = true;
    recordOfCook = false;
}

void noteCookRecord() {
    recordOfCook = true;
}

void noteSaved(Saved what) {
    switch (what) {
    case Saved::nothing:
        break;
    case Saved::listing: // the result box as it stands, cooked from the source
        result.kept = true;
        if (source.sinceCook)
            source.kept = true;
        break;
    case Saved::record:
        if (!recordOfCook)
            break;
        if (source.sinceCook)
            source.kept = true;
        if (result.sinceCook)
            result.kept = true;
        break;
    }
}

bool textToLose(HWND window) {
    return (!source.kept && GetWindowTextLengthW(GetDlgItem(window, IDC_SOURCE)) > 0) ||
           (!result.kept && GetWindowTextLengthW(GetDlgItem(window, IDC_RESULT)) > 0);
}
