// One copy of Sorvane at a time: a second launch hands its file over and ends.
#include "../../resources/resource.h"
#include "driving.h"
#include "pointing.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using StartUp = SorvaneTest;

TEST_F(StartUp, ASecondLaunchHandsItsFileToTheRunningWindow) {
    // The same name in the running copy's folder and in the folder the
    // second launch is started in: a relative name means the latter's, the
    // folder the user gave it in, whatever folder the running copy stands in.
    writeFile(folder / "form.txt", "q=not+this+one");
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    writeFile(elsewhere / "form.txt", "q=x%26y");
    writeFile(elsewhere / "my form.txt", "q=spaced");
    Launch first("", folder, tmp);
    start(first);
    const OtherWindow other;
    struct Case {
        const char* argument;
        const char* result;
    };
    const Case cases[] = {
        {"form.txt", "q:  x&y\r\n"},
        {"\"my form.txt\"", "q:  spaced\r\n"},
        {"m\"y form\".txt", "q:  spaced\r\n"},
    };
    for (const Case& handing : cases) {
        replace(IDC_RESULT, "");
        SetForegroundWindow(other.handle());
        ASSERT_TRUE(within([&] { return GetForegroundWindow() == other.handle(); }));
        Launch second(handing.argument, elsewhere, tmp);
        // The sender is answered once its path is copied, and ends; the load
        // and the cook follow in the running window.
        EXPECT_EQ(second.exitCode(), 0) << handing.argument;
        EXPECT_TRUE(within([&] { return text(IDC_RESULT) == handing.result; }))
            << handing.argument << ": the result box shows " << text(IDC_RESULT);
        EXPECT_TRUE(within([&] { return GetForegroundWindow() == window; }, 3000))
            << handing.argument << ": the running window comes to the front";
    }
    EXPECT_EQ(text(IDC_SOURCE), "q=spaced");
    exitWith(first);
}

// A box of the window's own can bear the window's caption: the message past
// Find's last match, the question before a close. A second launch finds the
// window under it all the same, and its file is loaded and cooked while the
// box stands; the box is answered afterwards.
TEST_F(StartUp, AHandOverReachesTheWindowUnderABoxOfItsCaption) {
    writeFile(folder / "form.txt", "q=handed");
    struct Case {
        const char* what;
        std::function<void()> raise;
        const char* text;
        int answer;
    };
    const Case cases[] = {
        {"the message past the last match",
         [&] {
             paste(IDC_RESULT, "abc");
             ASSERT_TRUE(focusControl(window, control(IDC_RESULT)));
             ASSERT_TRUE(pressKeys({VK_CONTROL, 'F'}));
             const ShownBox find = findBox("Find");
             ASSERT_NE(find.window, nullptr);
             HWND field = GetDlgItem(find.window, 0x480);
             ASSERT_TRUE(within([&] { return focusIn(window) == field; }));
             ASSERT_TRUE(typeLetters(L"zzz"));
             ASSERT_TRUE(within([&] { return lettersOf(field) == L"zzz"; }));
             ASSERT_TRUE(pressKeys({VK_RETURN}));
         },
         "Cannot find \"zzz\"", IDOK},
        {"the question before a close",
         [&] {
             ASSERT_TRUE(focusControl(window, control(IDC_SOURCE)));
             ASSERT_TRUE(typeLetters(L"typed"));
             ASSERT_TRUE(within([&] { return text(IDC_SOURCE) == "typed"; }));
             ASSERT_TRUE(pressKeys({VK_ESCAPE}));
         },
         closeQuestionText, IDNO},
    };
    for (const Case& box : cases) {
        SCOPED_TRACE(box.what);
        Launch first("", folder, tmp);
        start(first);
        ASSERT_NO_FATAL_FAILURE(box.raise());
        const ShownBox standing = boxOverWindow(window, "Sorvane");
        ASSERT_NE(standing.window, nullptr) << "no box";
        ASSERT_EQ(standing.text, box.text);

        Launch second("form.txt", folder, tmp);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(within([&] { return text(IDC_RESULT) == "q:  handed\r\n"; }))
            << "the file was lost: the result box shows " << text(IDC_RESULT);
        EXPECT_EQ(text(IDC_SOURCE), "q=handed");
        EXPECT_TRUE(IsWindow(standing.window)) << "the box went with the hand-over";
        SendMessageA(standing.window, WM_COMMAND, box.answer, 0);
        EXPECT_TRUE(within([&] { return !IsWindow(standing.window) && IsWindowEnabled(window); }));
        EXPECT_EQ(text(IDC_RESULT), "q:  handed\r\n");
        EXPECT_EQ(first.exitCode(0), -1);
        exitWith(first);
    }
}

// Between the first launch's mutex and its window there is a moment without
// one. A launch right behind the first waits for the window, and hands over;
// one whose running copy never shows a window says so, and one whose running
// copy ends meanwhile, or has ended without a window, opens the file itself.
TEST_F(StartUp, ALaunchRightBehindTheFirstWaitsForItsWindow) {
    writeFile(folder / "form.txt", "q=waited");
    const char mutexName[] = "Sorvane Single Instance Mutex";
    {
        // The second starts as soon as the first holds the mutex.
        Launch first("", folder, tmp);
        ASSERT_TRUE(within([&] {
            HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, mutexName);
            if (mutex)
                CloseHandle(mutex);
            return mutex != nullptr;
        }));
        Launch second("form.txt", folder, tmp);
        start(first);
        EXPECT_TRUE(within([&] { return text(IDC_RESULT) == "q:  waited\r\n"; }, 20000))
            << "the file was lost: the result box shows " << text(IDC_RESULT);
        EXPECT_EQ(second.exitCode(), 0);
        exitWith(first);
    }
    // The mutex held by a program that makes no window, this one.
    HANDLE held = CreateMutexA(nullptr, TRUE, mutexName);
    ASSERT_NE(held, nullptr) << "error " << GetLastError();
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    {
        Launch stuck("form.txt", folder, tmp);
        const ShownBox box = findBox("Failed to hand over the file", 20000);
        ASSERT_NE(box.window, nullptr) << "nothing was said";
        EXPECT_NE(box.text.find("form.txt"), std::string::npos) << box.text;
        dismissBox("Failed to hand over the file");
        EXPECT_EQ(stuck.exitCode(), 0);
    }
    {
        // A running copy takes a while to show its window: a launch that
        // finds it without one waits seconds for it, not a moment.
        Launch behind("form.txt", folder, tmp);
        EXPECT_TRUE(within([&] { return handlesOf(held) >= 2; }))
            << "the launch did not open the mutex";
        EXPECT_EQ(findBox("Failed to hand over the file", 1500).window, nullptr)
            << "the launch gave up waiting at once";
        ReleaseMutex(held);
        start(behind);
        EXPECT_TRUE(within([&] { return text(IDC_RESULT) == "q:  waited\r\n"; }, 20000));
        exitWith(behind);
    }
    CloseHandle(held);
    {
        // A first copy that ended without a window and without letting the
        // mutex go: its thread's end abandons the mutex, which stays while a
        // handle of this program's is open.
        HANDLE abandoned = nullptr;
        std::thread([&] { abandoned = CreateMutexA(nullptr, TRUE, mutexName); }).join();
        ASSERT_NE(abandoned, nullptr);
        Launch after("form.txt", folder, tmp);
        start(after);
        EXPECT_TRUE(within([&] { return text(IDC_RESULT) == "q:  waited\r\n"; }, 20000))
            << "the result box shows " << text(IDC_RESULT);
        CloseHandle(abandoned);
        exitWith(after);
    }
}

// Whether a box of this caption other than known stands among the top-level
// windows of the thread of window.
bool anotherBox(HWND window, const std::vector<HWND>& known) {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return findThreadWindow(thread, [&](HWND candidate) {
               return candidate != window && IsWindowVisible(candidate) &&
                      classOf(candidate) == "#32770" &&
                      std::find(known.begin(), known.end(), candidate) == known.end();
           }) != nullptr;
}

// The message of a hand-over whose file can't be opened, while a box of the
// window's own stands: once it is dismissed, the window stays disabled under
// that box, so that a click on it starts no command inside the one that
// runs, and the box is still the one the user works in.
TEST_F(StartUp, AHandOversMessageDuringABoxLeavesTheWindowDisabled) {
    Launch first("", folder, tmp);
    start(first);
    paste(IDC_RESULT, "typed"); // Save takes clicks
    struct Case {
        const char* what;
        int button; // that opens the box, or 0: a hand-over's own message
        const char* caption;
    };
    const Case cases[] = {
        {"the About box", IDC_ABOUT, "About Sorvane..."},
        {"the Open dialog", IDC_OPEN, "Open a File For Cooking"},
        {"the Save As dialog", IDC_SAVE, "Save the Results"},
        {"an earlier hand-over's message", 0, "Failed to open the file"},
    };
    for (const Case& box : cases) {
        std::unique_ptr<Launch> earlier;
        if (box.button)
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(box.button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(control(box.button)));
        else
            earlier = std::make_unique<Launch>("earlier.txt", folder, tmp);
        const ShownBox standing = findBox(box.caption);
        ASSERT_NE(standing.window, nullptr) << box.what;
        ASSERT_TRUE(within([&] { return !IsWindowEnabled(window); })) << box.what;

        Launch second("missing.txt", folder, tmp);
        ShownBox told;
        ASSERT_TRUE(within([&] {
            const DWORD thread = GetWindowThreadProcessId(window, nullptr);
            HWND found = findThreadWindow(thread, [&](HWND candidate) {
                return candidate != standing.window && IsWindowVisible(candidate) &&
                       textOf(candidate) == "Failed to open the file";
            });
            if (found)
                told = readBox(found);
            return found != nullptr;
        })) << box.what
            << ": no message for the missing file";
        EXPECT_NE(told.text.find("missing.txt"), std::string::npos) << told.text;
        SendMessageA(told.window, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(second.exitCode(), 0) << box.what;
        EXPECT_TRUE(IsWindow(standing.window)) << box.what;
        EXPECT_FALSE(IsWindowEnabled(window)) << box.what << ": the window takes input again";
        EXPECT_TRUE(within([&] { return activeIn(window) == standing.window; }, 3000))
            << box.what << ": the box does not have the keyboard back";

        // A real click on a button of the window that the box does not cover.
        RECT covered;
        GetWindowRect(standing.window, &covered);
        int button = 0;
        for (int id : {IDC_ABOUT, IDC_OPEN, IDC_SAVE}) {
            const POINT at = centreOf(control(id));
            if (!PtInRect(&covered, at)) {
                button = id;
                break;
            }
        }
        ASSERT_NE(button, 0) << box.what << " covers the buttons";
        const POINT at = centreOf(control(button));
        ASSERT_EQ(runUnix("xdotool " + clickAt(at)), 0);
        EXPECT_FALSE(within([&] { return anotherBox(window, {standing.window}); }, 1500))
            << box.what << ": a click on control " << button << " opened a box over it";
        // Whatever came is answered, so that the next case starts clean.
        while (HWND extra =
                   findThreadWindow(GetWindowThreadProcessId(window, nullptr), [&](HWND candidate) {
                       return candidate != window && candidate != standing.window &&
                              IsWindowVisible(candidate) && classOf(candidate) == "#32770";
                   })) {
            SendMessageA(extra, WM_COMMAND, IDCANCEL, 0);
            within([&] { return !IsWindow(extra); });
        }

        SendMessageA(standing.window, WM_COMMAND, box.button ? IDCANCEL : IDOK, 0);
        EXPECT_TRUE(within([&] { return !IsWindow(standing.window) && IsWindowEnabled(window); }))
            << box.what << ": the window is not enabled once the box has gone";
        if (earlier) {
            EXPECT_EQ(earlier->exitCode(), 0) << box.what;
        }
        activateAfterBox();
    }
    exitWith(first);
}

// A second launch brings forward the box that stands over the running
// window, where the user types, not the window that the box has disabled:
// Escape still closes the About box, and typing still reaches the file-name
// field of the Save As dialog.
TEST_F(StartUp, ASecondLaunchLeavesTheKeysToTheBoxOverTheWindow) {
    writeFile(folder / "form.txt", "q=1");
    Launch first("", folder, tmp);
    start(first);
    paste(IDC_RESULT, "typed");
    struct Case {
        int button;
        const char* caption;
        const char* keys;
    };
    const Case cases[] = {
        {IDC_ABOUT, "About Sorvane...", "key Escape"},
        {IDC_SAVE, "Save the Results", "type typed"},
    };
    for (const Case& box : cases) {
        replace(IDC_RESULT, "typed");
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(box.button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(control(box.button)));
        const ShownBox standing = findBox(box.caption);
        ASSERT_NE(standing.window, nullptr) << box.caption;
        ASSERT_TRUE(within([&] { return activeIn(window) == standing.window; }, 3000))
            << box.caption;
        Launch second("form.txt", folder, tmp);
        EXPECT_EQ(second.exitCode(), 0) << box.caption;
        EXPECT_TRUE(within([&] { return text(IDC_RESULT) == "q:  1\r\n"; }))
            << box.caption << ": not cooked";
        EXPECT_TRUE(within([&] { return activeIn(window) == standing.window; }, 3000))
            << box.caption << " lost the keyboard to the window under it";
        // Keys as the user types them, to whichever window has the keyboard.
        ASSERT_EQ(runUnix(std::string("xdotool ") + box.keys), 0);
        if (box.button == IDC_ABOUT) {
            EXPECT_TRUE(within([&] { return !IsWindow(standing.window); }))
                << "Escape did not close the About box";
        } else {
            EXPECT_TRUE(within([&] { return saveName(standing.window) == "typed"; }))
                << "the name field holds \"" << saveName(standing.window) << "\"";
            PostMessageA(standing.window, WM_COMMAND, IDCANCEL, 0);
        }
        EXPECT_TRUE(within([&] { return !IsWindow(standing.window) && IsWindowEnabled(window); }))
            << box.caption;
        activateAfterBox();
    }
    exitWith(first);
}

TEST_F(StartUp, ASecondLaunchWithoutAFileChangesNothing) {
    Launch first("", folder, tmp);
    start(first);
    paste(IDC_SOURCE, "kept");
    const OtherWindow other;
    SetForegroundWindow(other.handle());
    ASSERT_TRUE(within([&] { return GetForegroundWindow() == other.handle(); }));
    Launch second("", folder, tmp);
    EXPECT_EQ(second.exitCode(), 0) << "no argument";
    // One character is no path: neither copy opens it.
    writeFile(folder / "x", "x=1");
    Launch oneCharacter("x", folder, tmp);
    EXPECT_EQ(oneCharacter.exitCode(), 0) << "a one-character argument";
    EXPECT_EQ(text(IDC_SOURCE), "kept");
    EXPECT_EQ(text(IDC_RESULT), "");
    // Now and then Wine hands the foreground to its desktop window as one of the
    // short-lived launches ends; what matters is that Sorvane's did not take it.
    EXPECT_NE(GetForegroundWindow(), window) << "the running window came to the front";
    exitWith(first);
    // Once the first has closed, a launch is a first instance again, and it
    // does not open a one-character argument either.
    Launch again("x", folder, tmp);
    start(again);
    EXPECT_EQ(text(IDC_SOURCE), "");
    exitWith(again);
}

} // namespace
