// Texts longer than an edit box takes from a user by default (30,000
// characters): a paste keeps every byte, and a long listing can be typed into.
#include "../../resources/resource.h"
#include "driving.h"

#include <cstdio>
#include <cstring>

namespace {

using LongText = SorvaneTest;

// A form of about the given size, a field a line so that the edit control
// lays it out quickly, and the listing that its cook must give.
struct Form {
    std::string source, listing;
};
Form formOf(std::size_t size) {
    Form form;
    for (int field = 0; form.source.size() < size; ++field) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", field);
        const std::string value = "value+" + std::to_string(field) + "+of+the+form";
        form.source += std::string(name) + "=" + value + "&\r\n";
        form.listing +=
            std::string(name) + ":  value " + std::to_string(field) + " of the form\r\n";
    }
    return form;
}

// What Ctrl+V does: the clipboard's text pasted into the box.
bool pasteFromClipboard(HWND box, const std::string& text) {
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (block) {
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
    SendMessageA(box, WM_PASTE, 0, 0);
    return block != nullptr;
}

TEST_F(LongText, AClipboardPasteOfAHundredKilobytesKeepsEveryByte) {
    const Form form = formOf(100 * 1024);
    Launch launch("", folder, tmp);
    start(launch);
    ASSERT_TRUE(pasteFromClipboard(control(IDC_SOURCE), form.source));
    const std::string pasted = text(IDC_SOURCE);
    EXPECT_EQ(pasted.size(), form.source.size()) << "the paste was cut short";
    EXPECT_TRUE(pasted == form.source) << "the pasted text differs";
    ASSERT_TRUE(within([&] { return enabled(IDC_COOK); }));
    click(IDC_COOK);
    const std::string listing = text(IDC_RESULT);
    EXPECT_EQ(listing.size(), form.listing.size());
    EXPECT_TRUE(listing == form.listing) << "the listing differs";
    exitWith(launch);
}

TEST_F(LongText, ACharacterTypedIntoALongListingGoesIn) {
    const Form form = formOf(40 * 1024);
    writeFile(folder / "form.txt", form.source);
    Launch launch("form.txt", folder, tmp);
    start(launch);
    ASSERT_TRUE(within([&] { return text(IDC_RESULT).size() == form.listing.size(); }));
    ASSERT_GT(form.listing.size(), 30000u);
    HWND result = control(IDC_RESULT);
    SendMessageA(result, EM_SETSEL, 0, 0);
    PostMessageA(result, WM_CHAR, 'x', 1); // as a key pressed in the box gives it
    EXPECT_TRUE(within([&] { return text(IDC_RESULT) == "x" + form.listing; }))
        << "the typed character did not go in";
    exitWith(launch);
}

} // namespace
