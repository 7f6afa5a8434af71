// The boxes are Unicode windows. A byte text is shown as UTF-8 when it is
// strict UTF-8 with a byte of 128 or above, otherwise in the ANSI code page
// when that gives back its very bytes, and else one letter a byte; each box
// remembers which, and is read back in it, so that an unedited text leaves
// the box as the bytes it came as, in every code page.
#include "box_encoding.h"
#include "../engine/memory.h"
#include "box_fill.h"
#include "box_letters.h"
#include "box_record.h"

#include <cstring>

// A box without a record is read as the code page, as a typed or emptied one
// is; so is one that no record could be made for (more boxes than the window
// has).
static void remember(HWND box, TextEncoding encoding) {
    if (BoxRecord* record = boxRecordFor(box))
        record->encoding = encoding;
}

void prepareBox(HWND box) {
    remember(box, TextEncoding::codePage);
    prepareBoxFill(box);
}

void setBoxLetters(HWND box, const wchar_t* text, std::size_t length, TextEncoding encoding) {
    fillBox(box, text, length);
    remember(box, encoding);
}

bool setBoxText(HWND box, const char* text, double* wanted) {
    const std::size_t length = std::strlen(text);
    const TextEncoding encoding = shownEncodingOf(text, length);
    std::size_t units = 0;
    const EngineBlock wide{widenText(text, length, encoding, &units)};
    if (!wide.block) {
        *wanted = (static_cast<double>(units) + 1) * sizeof(wchar_t);
        return false;
    }
    setBoxLetters(box, static_cast<const wchar_t*>(wide.block), units, encoding);
    return true;
}

bool setBoxFileText(HWND box, const char* bytes, std::size_t size, double* wanted) {
    const ByteOrderMark mark = byteOrderMarkOf(bytes, size);
    const char* text = bytes + byteOrderMarkSize(mark);
    std::size_t units = 0;
    wchar_t* letters = nullptr;
    switch (widenMarkedText(mark, text, size - byteOrderMarkSize(mark), &letters, &units)) {
    case MarkedText::asBytes:
        return setBoxText(box, text, wanted);
    case MarkedText::noMemory:
        *wanted = (static_cast<double>(units) + 1) * sizeof(wchar_t);
        return false;
    case MarkedText::letters:
        break;
    }
    const EngineBlock block{letters};
    // Text that said it is Unicode is cooked as UTF-8, the mark not part of it.
    setBoxLetters(box, letters, units, TextEncoding::utf8);
    return true;
}

void noteBoxEdited(HWND box) {
    if (!fillingBox() && GetWindowTextLengthW(box) == 0)
        remember(box, TextEncoding::codePage);
}

TextEncoding boxEncoding(HWND box) {
    const BoxRecord* record = boxRecordOf(box);
    return record ? record->encoding : TextEncoding::codePage;
}

char* boxBytes(HWND box, std::size_t* length, double* wanted) {
    *length = 0;
    std::size_t units = 0;
    const EngineBlock wide{boxLetters(box, &units)};
    if (!wide.block) {
        *wanted = static_cast<double>(boxLettersSize(box));
        return nullptr;
    }
    const auto* letters = static_cast<const wchar_t*>(wide.block);
    const TextEncoding encoding = boxEncoding(box);
    bool lossless = true;
    char* bytes = narrowText(letters, units, encoding, length, &lossless);
    // A character that the box's encoding cannot hold: the whole box is read as
    // UTF-8, which holds every one.
    if (bytes && !lossless && encoding != TextEncoding::utf8) {
        engineFree(bytes);
        bytes = narrowText(letters, units, TextEncoding::utf8, length, &lossless);
    }
    if (!bytes) {
        *wanted = static_cast<double>(*length) + 1;
        *length = 0;
    }
    return bytes;
}
