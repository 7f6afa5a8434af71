// sorvane.exe as a user meets it: the real program is started for each test,
// in a working folder of its own with TMP pointing at a folder of its own, and
// driven through the messages that a user's typing and clicks produce.
#include "../../resources/resource.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string programPath;

// Polls what until it holds, for at most a few seconds.
template <typename What> bool within(What what, int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!what()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A control's text, asked for with messages: GetWindowTextA does not send them
// to a window of another process.
std::string textOf(HWND control) {
    const LRESULT length = SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT got =
        SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

struct Launch {
    PROCESS_INFORMATION process{};
    bool started = false;

    // Starts sorvane.exe with the argument tail, in folder, with TMP set to tmp.
    Launch(const std::string& arguments, const fs::path& folder, const fs::path& tmp) {
        std::string commandLine =
            "\"" + programPath + "\"" + (arguments.empty() ? "" : " ") + arguments;
        // The environment block: this process's own, with TMP replaced.
        std::string environment;
        for (const char* at = GetEnvironmentStringsA(); *at; at += std::strlen(at) + 1)
            if (_strnicmp(at, "TMP=", 4) != 0)
                environment.append(at, std::strlen(at) + 1);
        environment += "TMP=" + tmp.string();
        environment += '\0';
        environment += '\0';
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                 // Without a console of its own: one shared with this test
                                 // makes Wine end the dialog as soon as it stands.
                                 DETACHED_PROCESS, environment.data(), folder.string().c_str(),
                                 &startup, &process);
    }

    ~Launch() {
        if (!started)
            return;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }

    // The exit code once the process has ended, or -1 when it runs on.
    long exitCode(int milliseconds = 10000) const {
        if (WaitForSingleObject(process.hProcess, milliseconds) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return static_cast<long>(code);
    }
};

HWND findMainWindow() {
    return FindWindowA("#32770", "Sorvane");
}

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        static int serial = 0;
        folder =
            fs::temp_directory_path() / ("sorvane-gui-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(++serial));
        fs::remove_all(folder);
        tmp = folder / "tmp";
        fs::create_directories(tmp);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    HWND control(int id) const { return GetDlgItem(window, id); }
    bool enabled(int id) const { return IsWindowEnabled(control(id)) != FALSE; }

    // Starts the program and waits for its window.
    void start(Launch& launch) {
        ASSERT_TRUE(launch.started) << "sorvane.exe did not start: " << programPath;
        // The dialog is shown once its initialisation has run.
        ASSERT_TRUE(within([&] {
            window = findMainWindow();
            return window && IsWindowVisible(window);
        })) << "no window \"Sorvane\" of class #32770 appeared; the program "
            << (launch.exitCode(0) == -1 ? std::string("still runs")
                                         : "ended with " + std::to_string(launch.exitCode(0)));
    }

    void paste(int id, const std::string& text) {
        SendMessageA(control(id), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }

    fs::path folder, tmp;
    HWND window = nullptr;
};

TEST_F(MainWindow, PastedTextIsCookedIntoTheResultBox) {
    Launch launch("", folder, tmp);
    start(launch);
    EXPECT_FALSE(enabled(IDC_COOK));
    EXPECT_FALSE(enabled(IDC_SAVE));
    EXPECT_FALSE(enabled(IDC_PRINT));
    paste(IDC_SOURCE, "a=1&b=hello+world%21");
    EXPECT_TRUE(within([&] { return enabled(IDC_COOK); })) << "Cook stays disabled";
    SendMessageA(control(IDC_COOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(within([&] {
        return textOf(control(IDC_RESULT)) == "a:  1\r\nb:  hello world!\r\n";
    })) << "result box: "
        << textOf(control(IDC_RESULT));
    EXPECT_FALSE(enabled(IDC_COOK));
    EXPECT_TRUE(enabled(IDC_SAVE));
    EXPECT_TRUE(enabled(IDC_PRINT));
    int scratchFiles = 0;
    for (const auto& entry : fs::directory_iterator(tmp))
        scratchFiles += entry.path().filename().string().rfind("~svtmp", 0) == 0;
    EXPECT_EQ(scratchFiles, 1) << "one TAB scratch file in TMP";
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(launch.exitCode(), 1);
    EXPECT_TRUE(fs::is_empty(tmp)) << "Exit removes the TAB scratch file";
}

TEST_F(MainWindow, ASecondLaunchHandsItsFileToTheRunningWindow) {
    std::FILE* form = std::fopen((folder / "form.txt").string().c_str(), "wb");
    std::fputs("q=x%26y", form);
    std::fclose(form);
    Launch first("", folder, tmp);
    start(first);
    Launch second("form.txt", folder, tmp);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(textOf(control(IDC_SOURCE)), "q=x%26y");
    EXPECT_EQ(textOf(control(IDC_RESULT)), "q:  x&y\r\n");
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(first.exitCode(), 1);
}

// What the user's edits leave of the three guarded buttons: Cook wants more
// than two characters in the source box, Save and Print any in the result box.
TEST_F(MainWindow, EditsOfEitherBoxSetTheButtons) {
    Launch launch("", folder, tmp);
    start(launch);
    struct Step {
        const char* what;
        int box;
        const char* text; // replaces the box's whole text
        bool cook, save;
    };
    const Step steps[] = {
        {"two characters", IDC_SOURCE, "ab", false, false},
        {"three characters", IDC_SOURCE, "abc", true, false},
        {"a character and a line break", IDC_SOURCE, "a\r\n", true, false},
        {"an emptied source box", IDC_SOURCE, "", false, false},
        {"a result typed by hand", IDC_RESULT, "x", false, true},
        {"a source again", IDC_SOURCE, "a=1", true, true},
        {"an emptied result box", IDC_RESULT, "", true, false},
    };
    for (const Step& step : steps) {
        SendMessageA(control(step.box), EM_SETSEL, 0, -1);
        paste(step.box, step.text);
        EXPECT_TRUE(within([&] {
            return enabled(IDC_COOK) == step.cook && enabled(IDC_SAVE) == step.save &&
                   enabled(IDC_PRINT) == step.save;
        })) << step.what
            << ": Cook " << enabled(IDC_COOK) << ", Save " << enabled(IDC_SAVE) << ", Print "
            << enabled(IDC_PRINT);
    }
    // After a cook Cook is off; typing in the result box brings it back.
    SendMessageA(control(IDC_COOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(within([&] { return textOf(control(IDC_RESULT)) == "a:  1\r\n"; }));
    EXPECT_FALSE(enabled(IDC_COOK));
    SendMessageA(control(IDC_RESULT), WM_CHAR, 'z', 0);
    EXPECT_TRUE(within([&] { return enabled(IDC_COOK); })) << "an edit of the result box";
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(launch.exitCode(), 1);
}

TEST_F(MainWindow, ExitBeforeAnyCookRemovesNoFile) {
    std::FILE* other = std::fopen((tmp / "~svtmpzz").string().c_str(), "wb");
    std::fclose(other);
    Launch launch("", folder, tmp);
    start(launch);
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(launch.exitCode(), 1);
    EXPECT_TRUE(fs::exists(tmp / "~svtmpzz"));
}

TEST_F(MainWindow, ASecondLaunchWithoutAnArgumentChangesNothing) {
    Launch first("", folder, tmp);
    start(first);
    paste(IDC_SOURCE, "kept");
    Launch second("", folder, tmp);
    EXPECT_EQ(second.exitCode(), 0);
    Launch oneCharacter("x", folder, tmp);
    EXPECT_EQ(oneCharacter.exitCode(), 0);
    EXPECT_EQ(textOf(control(IDC_SOURCE)), "kept");
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(first.exitCode(), 1);
    // Once the first has closed, a launch is a first instance again.
    Launch again("", folder, tmp);
    start(again);
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(again.exitCode(), 1);
}

// A message box that the program shows: found by its caption, read, and
// dismissed with OK.
struct ShownBox {
    bool found = false;
    std::string text;
    HWND owner = nullptr;
};

ShownBox dismissBox(const char* caption) {
    ShownBox box;
    HWND window = nullptr;
    box.found = within([&] { return (window = FindWindowA("#32770", caption)) != nullptr; });
    if (!box.found)
        return box;
    box.text = textOf(GetDlgItem(window, 0xFFFF)); // the message box's text
    box.owner = GetWindow(window, GW_OWNER);
    SendMessageA(window, WM_COMMAND, IDOK, 0);
    return box;
}

TEST_F(MainWindow, AnArgumentThatCannotBeOpenedIsToldAndChangesNothing) {
    Launch launch("\"missing.txt\"", folder, tmp);
    ASSERT_TRUE(launch.started);
    const ShownBox box = dismissBox("Failed to open the file");
    ASSERT_TRUE(box.found) << "no message box \"Failed to open the file\"";
    EXPECT_EQ(box.text, "Can't open the following file:\nmissing.txt\nError code: 2");
    start(launch);
    EXPECT_EQ(box.owner, window) << "the main window owns the message";
    EXPECT_EQ(textOf(control(IDC_SOURCE)), "");
    EXPECT_FALSE(enabled(IDC_COOK));
    EXPECT_FALSE(enabled(IDC_SAVE));
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(launch.exitCode(), 1);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui_tests SORVANE.EXE\n");
        return 2;
    }
    programPath = argv[1];
    return RUN_ALL_TESTS();
}
