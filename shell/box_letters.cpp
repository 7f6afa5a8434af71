#include "box_letters.h"
#include "../engine/memory.h"

std::size_t boxLettersSize(HWND box) {
    return (static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1) * sizeof(wchar_t);
}

wchar_t* boxLetters(HWND box, std::size_t* length) {
    const std::size_t size = boxLettersSize(box);
    const std::size_t room = size / sizeof(wchar_t);
    auto* text = static_cast<wchar_t*>(engineAlloc(size));
    *length = 0;
    if (!text)
        return nullptr;
    const int got = GetWindowTextW(box, text, static_cast<int>(room));
    *length = got > 0 ? static_cast<std::size_t>(got) : 0;
    text[*length] = L'\0';
    return text;
}
