// Find in the hosted window, for what another process cannot see: the icons
// of its messages and a search whose memory cannot be had. Also the search
// itself, over UTF-16 units.
#include "../../engine/memory.h"
#include "../../resources/resource.h"
#include "../../shell/find_text.h"
#include "driving.h"
#include "hosted_main_window.h"

#include <commdlg.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(FindLetters, FindsTheNextMatchDownAndTheOneBeforeUp) {
    const std::wstring text = L"one two one, one\U0001F600one";
    struct Case {
        const char* what;
        const wchar_t* sought;
        std::size_t from;
        bool down;
        std::size_t found;
    };
    const Case cases[] = {
        {"down from the start", L"one", 0, true, 0},
        {"down from inside a match", L"one", 1, true, 8},
        {"down from just before one", L"one", 12, true, 13},
        {"down onto the last units", L"one", 17, true, 18},
        {"down from past the last", L"one", 19, true, notFound},
        {"down from beyond the end", L"one", 500, true, notFound},
        {"up from the end", L"one", text.size(), false, 18},
        {"up, a match ending at from", L"one", 11, false, 8},
        {"up, not one that from cuts", L"one", 10, false, 0},
        {"up from the start", L"one", 0, false, notFound},
        {"a character of two units", L"\U0001F600", 0, true, 16},
        {"longer than the text", L"one two one, one\U0001F600one!", 0, true, notFound},
        {"nowhere", L"three", 0, true, notFound},
    };
    for (const Case& find : cases) {
        const std::wstring sought = find.sought;
        EXPECT_EQ(findLetters(text.c_str(), text.size(), sought.c_str(), sought.size(), find.from,
                              find.down),
                  find.found)
            << find.what;
    }
    EXPECT_EQ(findLetters(text.c_str(), text.size(), L"", 0, 0, true), notFound);
}

class HostedFind : public HostedMainWindow {
  protected:
    // A message box of the window's thread, read once it stands and answered.
    ShownBox answerBox() {
        HWND box = nullptr;
        within([&] {
            box = findThreadWindow(hostThread, [&](HWND candidate) {
                return candidate != window && IsWindowVisible(candidate) &&
                       classOf(candidate) == "#32770" && textOf(candidate) != "Find";
            });
            return box != nullptr;
        });
        if (!box)
            return {};
        const ShownBox shown = readBox(box);
        SendMessageA(box, WM_COMMAND, IDOK, 0);
        within([&] { return !IsWindow(box); });
        return shown;
    }

    bool selected(Selection selection) const {
        return within([&] { return selectionOf(control(IDC_RESULT)) == selection; }, 5000);
    }

    // The result box holding text, Ctrl+F there, "x" typed into the dialog and
    // Enter: the first x, at the start, selected; *dialog the Find dialog.
    void findFirstX(const char* text, HWND* dialog) {
        paste(IDC_RESULT, text);
        ASSERT_TRUE(focusControl(window, control(IDC_RESULT)));
        SendMessageA(control(IDC_RESULT), EM_SETSEL, 0, 0);
        ASSERT_TRUE(pressKeys({VK_CONTROL, 'F'}));
        ASSERT_TRUE(within([&] { return (*dialog = FindWindowA("#32770", "Find")) != nullptr; }));
        ASSERT_TRUE(within([&] { return focusIn(window) == GetDlgItem(*dialog, 0x480); }));
        ASSERT_TRUE(typeLetters(L"x"));
        ASSERT_TRUE(within([&] { return lettersOf(GetDlgItem(*dialog, 0x480)) == L"x"; }));
        ASSERT_TRUE(pressKeys({VK_RETURN}));
        ASSERT_TRUE(selected({0, 1}));
    }
};

TEST_F(HostedFind, PastTheLastMatchItInformsAndWithoutMemoryItSaysSo) {
    HWND dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(findFirstX("x y x", &dialog));
    ASSERT_TRUE(pressKeys({VK_ESCAPE}));
    ASSERT_TRUE(within([&] { return !IsWindow(dialog); }));
    ASSERT_TRUE(focusControl(window, control(IDC_RESULT)));
    ASSERT_TRUE(pressKeys({VK_F3}));
    EXPECT_TRUE(selected({4, 5}));

    ASSERT_TRUE(pressKeys({VK_F3}));
    const ShownBox notFound = answerBox();
    EXPECT_EQ(notFound.caption, "Sorvane");
    EXPECT_EQ(notFound.text, "Cannot find \"x\"");
    EXPECT_EQ(notFound.owner, window);
    EXPECT_EQ(pixelsOf(notFound.icon), pixelsOf(LoadIconA(nullptr, IDI_ASTERISK)))
        << "not the information icon";
    EXPECT_TRUE(selected({4, 5}));

    activateAfterBox();
    ASSERT_TRUE(focusControl(window, control(IDC_RESULT)));
    SendMessageA(control(IDC_RESULT), EM_SETSEL, 0, 0);
    failAllocation(1); // the one read of the box
    ASSERT_TRUE(pressKeys({VK_F3}));
    const ShownBox noMemory = answerBox();
    failAllocation(0);
    EXPECT_EQ(noMemory.caption, "Not enough memory!");
    char expected[96];
    std::snprintf(expected, sizeof expected,
                  "Not enough memory for data, tried to allocate %.2gKB.", 12 / 1024.0);
    EXPECT_EQ(noMemory.text, expected) << "the letters of \"x y x\" and their zero";
    EXPECT_EQ(noMemory.owner, window);
    EXPECT_EQ(pixelsOf(noMemory.icon), pixelsOf(LoadIconA(nullptr, IDI_HAND)));
    EXPECT_TRUE(selected({0, 0})) << "the selection moved";
    EXPECT_EQ(engineLiveBlocks(), liveBlocks);
}

// The Find dialog's message is registered, so any program may send it: one
// whose lParam is not the window's own request changes nothing, whatever it
// points at, and the dialog goes on finding what it was given.
TEST_F(HostedFind, ARequestThatIsNotTheDialogsChangesNothing) {
    HWND dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(findFirstX("x y x y x", &dialog));

    wchar_t strayText[] = L"y";
    FINDREPLACEW search{};
    search.lStructSize = sizeof search;
    search.hwndOwner = window;
    search.Flags = FR_FINDNEXT | FR_DOWN;
    search.lpstrFindWhat = strayText;
    search.wFindWhatLen = 2;
    FINDREPLACEW end = search;
    end.Flags = FR_DIALOGTERM;
    struct Case {
        const char* what;
        LPARAM lParam;
        Selection next; // what Enter in the dialog selects afterwards
    };
    const Case cases[] = {
        {"a search of another's", reinterpret_cast<LPARAM>(&search), {4, 5}},
        {"the end of another's dialog", reinterpret_cast<LPARAM>(&end), {8, 9}},
        {"no request at all", 0, {0, 1}},
    };
    const UINT request = RegisterWindowMessageW(FINDMSGSTRINGW);
    Selection before{0, 1};
    for (const Case& stray : cases) {
        SendMessageW(window, request, 0, stray.lParam);
        EXPECT_FALSE(within([&] { return !(selectionOf(control(IDC_RESULT)) == before); }, 1000))
            << stray.what << " moved the selection";
        ASSERT_TRUE(IsWindow(dialog)) << stray.what;
        ASSERT_TRUE(focusControl(dialog, GetDlgItem(dialog, 0x480))) << stray.what;
        if (stray.next == Selection{0, 1}) { // past the last match: from the start again
            SendMessageA(control(IDC_RESULT), EM_SETSEL, 0, 0);
        }
        ASSERT_TRUE(pressKeys({VK_RETURN}));
        EXPECT_TRUE(selected(stray.next)) << stray.what << ": the dialog finds no more";
        before = stray.next;
    }
}

} // namespace
