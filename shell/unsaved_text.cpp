// What is saved of each box. The source box's text is kept when it came from
// a file and has not been edited since, or when a save kept a cook of it: a
// user who saved the listing has what the form gave. The result box's text
// is kept when it is a cook of a kept source, or was saved as text since its
// last edit, or is an unedited cook whose TAB record was saved: the record
// holds every variable of that listing, but none of a hand edit.
#include "unsaved_text.h"
#include "../resources/resource.h"
#include "box_record.h"

#include <initializer_list>

namespace {

bool recordOfCook; // the TAB scratch file holds the latest cook's record

// What is kept of the window's box id, in its record; a box that can have no
// record (more boxes than there are records) counts as kept.
BoxRecord& keepingOf(HWND window, int id) {
    static BoxRecord none;
    BoxRecord* record = boxRecordFor(GetDlgItem(window, id));
    none = BoxRecord{};
    return record ? *record : none;
}

} // namespace

void startUnsavedText() {
    recordOfCook = false;
}

void noteSourceLoaded(HWND window) {
    BoxRecord& source = keepingOf(window, IDC_SOURCE);
    source.kept = true;
    source.sinceCook = false;
}

void noteUserEdit(HWND box) {
    if (BoxRecord* record = boxRecordFor(box)) {
        record->kept = false;
        record->sinceCook = false;
    }
}

void noteCooked(HWND window) {
    BoxRecord& source = keepingOf(window, IDC_SOURCE);
    BoxRecord& result = keepingOf(window, IDC_RESULT);
    result.kept = source.kept;
    result.sinceCook = true;
    source.sinceCook = true;
    recordOfCook = false;
}

void noteCookRecord() {
    recordOfCook = true;
}

void noteSaved(HWND window, Saved what) {
    BoxRecord& source = keepingOf(window, IDC_SOURCE);
    BoxRecord& result = keepingOf(window, IDC_RESULT);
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
    for (int id : {IDC_SOURCE, IDC_RESULT})
        if (!keepingOf(window, id).kept && GetWindowTextLengthW(GetDlgItem(window, id)) > 0)
            return true;
    return false;
}
