#include "box_record.h"
#include "../engine/memory.h"

namespace {

BoxRecord records[boxRecordCount];

} // namespace

BoxRecord* boxRecordOf(HWND box) {
    if (!box)
        return nullptr;
    for (BoxRecord& record : records)
        if (record.box == box)
            return &record;
    return nullptr;
}

BoxRecord* boxRecordFor(HWND box) {
    if (BoxRecord* record = boxRecordOf(box))
        return record;
    for (BoxRecord& record : records)
        if (!record.box || !IsWindow(record.box)) {
            // A box destroyed without its record given up has no procedure of
            // the window's left to free its paste's undo.
            forgetUndo(record.pasteUndo);
            record = BoxRecord{};
            record.box = box;
            return &record;
        }
    return nullptr;
}

BoxRecord& boxRecordAt(int place) {
    return records[place];
}

int placeOfBoxRecord(const BoxRecord& record) {
    return static_cast<int>(&record - records);
}

void forgetUndo(PasteUndo& undo) {
    engineFree(undo.back);
    undo = PasteUndo{};
}

void releaseBoxRecord(HWND box) {
    if (BoxRecord* record = boxRecordOf(box)) {
        forgetUndo(record->pasteUndo);
        *record = BoxRecord{};
    }
}
