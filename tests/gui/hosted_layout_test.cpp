// A resize of the hosted window whose source box holds a long line, for what
// another process cannot make happen: the read of the box's text failing.
#include "../../engine/memory.h"
#include "../../resources/resource.h"
#include "driving.h"
#include "hosted_main_window.h"

#include <string>

namespace {

using HostedLayout = HostedMainWindow;

// The box is laid out again in pieces when its text can be read, and by
// itself, slowly but whole, when it cannot; either way it keeps its text and
// selection, is shown again and leaves no block behind.
TEST_F(HostedLayout, ALongLineBoxResizesWithOrWithoutMemoryToReadIt) {
    std::wstring line = L"a=";
    while (line.size() < 3000)
        line += L"word+" + std::to_wstring(line.size()) + L"+";
    HWND source = control(IDC_SOURCE);
    setLetters(source, line);
    SendMessageW(source, EM_SETSEL, 1000, 1010);
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG first = frame.right - frame.left, height = frame.bottom - frame.top;
    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "read" : "not read");
        RECT box{};
        GetWindowRect(source, &box);
        const LONG wide = box.right - box.left, wider = memory ? -200 : 200;
        if (!memory)
            failAllocation(1);
        SetWindowPos(window, nullptr, 0, 0, first + (memory ? 0 : 200), height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        failAllocation(0);
        GetWindowRect(source, &box);
        EXPECT_EQ(box.right - box.left, wide + wider);
        EXPECT_TRUE(lettersOf(source) == line);
        EXPECT_TRUE(selectionOf(source) == Selection({1000, 1010}));
        EXPECT_TRUE(IsWindowVisible(source));
        EXPECT_EQ(engineLiveBlocks(), liveBlocks);
    }
}

} // namespace
