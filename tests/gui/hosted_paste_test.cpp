// Long pastes in the main window hosted in this test program, for what another
// process cannot see: the cursor this process shows, and allocations made to
// fail.
#include "../../engine/memory.h"
#include "../../resources/resource.h"
#include "../../shell/box_fill.h"
#include "../../shell/hand_over.h"
#include "driving.h"
#include "hosted_main_window.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

using HostedPaste = HostedMainWindow;

std::wstring oneLineForm(std::size_t size) {
    std::wstring text;
    for (int field = 0; text.size() < size; ++field)
        text += (field ? L"&f" : L"f") + std::to_wstring(field) + L"=the+quick+brown+fox%2C";
    return text;
}

// The cursor the screen shows: the foreground thread's, which is the window's.
HCURSOR shownCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

// The wait cursor while a fill runs, with the pointer over the source box, and
// the box's own I-beam again once it is over: for a long paste, and for the
// load of a long file and its cook.
TEST_F(HostedPaste, TheWaitCursorStandsWhileALongFillRuns) {
    const std::wstring form = oneLineForm(30 * 1024);
    writeFile(folder / "form.txt", utf8Of(form));
    HWND source = control(IDC_SOURCE);
    RECT frame;
    GetWindowRect(source, &frame);
    const HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM), wait = LoadCursorA(nullptr, IDC_WAIT);
    for (const bool pasted : {true, false}) {
        SCOPED_TRACE(pasted ? "a paste" : "a load");
        setLetters(source, L"");
        ASSERT_TRUE(giveKeyboard(window, source));
        SetCursorPos((frame.left + frame.right) / 2 + (pasted ? 0 : 3),
                     (frame.top + frame.bottom) / 2);
        ASSERT_TRUE(within([&] { return shownCursor() == beam; }, 5000))
            << "the box did not show its I-beam";
        std::atomic<bool> sawWait{false}, over{false};
        std::thread watcher([&] {
            while (!over) {
                if (shownCursor() == wait)
                    sawWait = true;
                Sleep(1);
            }
        });
        if (pasted) {
            ASSERT_TRUE(putOnClipboard(form));
            sendKeys({VK_CONTROL, 'V'});
        } else {
            // A second launch's hand-over, as sorvane.exe FILE sends it.
            const std::string path = fs::absolute(folder / "form.txt").string();
            COPYDATASTRUCT data{WM_OPENPATH, static_cast<DWORD>(path.size() + 1),
                                const_cast<char*>(path.c_str())};
            SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        }
        const bool filled = within(
            [&] { return SendMessageW(source, WM_GETTEXTLENGTH, 0, 0) == LRESULT(form.size()); },
            60000);
        over = true;
        watcher.join();
        ASSERT_TRUE(filled) << "the text did not arrive";
        EXPECT_TRUE(sawWait) << "no wait cursor while the box filled";
        EXPECT_TRUE(within([&] { return shownCursor() == beam; }, 5000))
            << "the pointer's cursor did not come back";
    }
}

// Every way of pasting a long line takes it in pieces, not only Ctrl+V: the
// control's own paste of the same text leaves the same box, only far more
// slowly the longer the line, so the pieces that went in show the way it
// took.
TEST_F(HostedPaste, EveryWayOfPastingALongLinePutsItInPieces) {
    HWND source = control(IDC_SOURCE);
    const std::wstring form = oneLineForm(6000);
    ASSERT_TRUE(putOnClipboard(form));
    const auto fromMenu = [&] {
        RECT frame;
        GetWindowRect(source, &frame);
        rightClickAt({(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
        ASSERT_TRUE(within([&] { return shownMenuOf(window) != nullptr; }, 5000));
        sendKeys({'P'});
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Ctrl+V",
         [] {
             sendKeys({VK_CONTROL, 'V'});
         }},
        {"Shift+Insert",
         [] {
             sendKeys({VK_SHIFT, VK_INSERT});
         }},
        {"the context menu's Paste", fromMenu},
        {"WM_PASTE", [&] { PostMessageW(source, WM_PASTE, 0, 0); }},
    };
    for (const auto& [what, paste] : ways) {
        SCOPED_TRACE(what);
        setLetters(source, L"");
        ASSERT_TRUE(giveKeyboard(window, source));
        const unsigned long before = fillPiecesPut();
        paste();
        ASSERT_TRUE(within([&] { return lettersOf(source) == form; }, 60000));
        EXPECT_GT(fillPiecesPut(), before) << "the control pasted it itself";
    }
}

// A long paste and its undo and redo whose memory runs short: each still puts
// the whole text in (the control's own, slower way), and nothing is kept.
TEST_F(HostedPaste, ALongPasteWhoseMemoryRunsShortIsStillWhole) {
    HWND source = control(IDC_SOURCE);
    const std::wstring before = L"a=1&\r\nb=2&\r\nc=3";
    const std::wstring form = oneLineForm(3000);
    std::wstring after = before;
    after.replace(6, 3, form); // over "b=2"
    ASSERT_TRUE(putOnClipboard(form));
    bool failedEach = false;
    for (unsigned long nth = 1;; ++nth) {
        ASSERT_LT(nth, 50u) << "a paste that never succeeds";
        SCOPED_TRACE("allocation " + std::to_string(nth));
        setLetters(source, before);
        SendMessageW(source, EM_SETSEL, 6, 9);
        const unsigned long start = engineAllocations();
        failAllocation(nth);
        SendMessageW(source, WM_PASTE, 0, 0);
        EXPECT_TRUE(lettersOf(source) == after) << "the paste";
        SendMessageW(source, WM_UNDO, 0, 0);
        EXPECT_TRUE(lettersOf(source) == before) << "its undo";
        EXPECT_EQ(SendMessageW(source, EM_GETSEL, 0, 0), MAKELONG(6, 9));
        SendMessageW(source, WM_UNDO, 0, 0);
        EXPECT_TRUE(lettersOf(source) == after) << "the redo";
        failAllocation(0);
        setLetters(source, L"");
        EXPECT_EQ(engineLiveBlocks(), liveBlocks);
        if (engineAllocations() - start < nth) { // every allocation came before the nth
            failedEach = nth > 1;
            break;
        }
    }
    EXPECT_TRUE(failedEach);
}

} // namespace
