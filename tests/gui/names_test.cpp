// File names and folders in any script: the command line, a second launch's
// hand-over in both of its kinds, the Open dialog, TMP, and the messages that
// name such a path. The files hold plain forms; what matters is that their
// names reach the file system whole.
#include "../../resources/resource.h"
#include "../../shell/shell.h"
#include "driving.h"

#include <dlgs.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

class Names : public SorvaneTest {
  protected:
    // The foreign folder inside the test's own, made, and a file in it for
    // each foreign name holding the form "n=" and its index.
    fs::path makeForeignFiles() {
        const fs::path inside = folder / foreignFolder;
        fs::create_directories(inside);
        for (std::size_t at = 0; at < foreignNames.size(); ++at)
            writeFile(inside / foreignNames[at].name, "n=" + std::to_string(at));
        return inside;
    }
    static std::string listingOf(std::size_t at) { return "n:  " + std::to_string(at) + "\r\n"; }

    // The message box of the thread of owner's process captioned caption,
    // once it stands.
    static HWND boxOf(DWORD thread, const char* caption) {
        HWND found = nullptr;
        within([&] {
            found = findThreadWindow(thread, [&](HWND candidate) {
                return IsWindowVisible(candidate) && classOf(candidate) == "#32770" &&
                       textOf(candidate) == caption;
            });
            return found != nullptr;
        });
        return found;
    }
};

TEST_F(Names, ACommandLineNameInAnyScriptLoads) {
    const fs::path inside = makeForeignFiles();
    for (std::size_t at = 0; at < foreignNames.size(); ++at) {
        const ForeignName& name = foreignNames[at];
        // A full path, and a name relative to the folder the launch starts in.
        for (const auto& [argument, where] :
             {std::pair{L"\"" + (inside / name.name).wstring() + L"\"", folder},
              std::pair{L"\"" + name.name + L"\"", inside}}) {
            Launch launch(argument, where, tmp);
            ASSERT_NO_FATAL_FAILURE(start(launch)) << name.what;
            EXPECT_TRUE(within([&] { return text(IDC_RESULT) == listingOf(at); }))
                << name.what << ": " << utf8Of(argument) << ": the result box shows "
                << text(IDC_RESULT);
            EXPECT_EQ(text(IDC_SOURCE), "n=" + std::to_string(at)) << name.what;
            EXPECT_EQ(FindWindowA("#32770", "Failed to open the file"), nullptr) << name.what;
            exitWith(launch);
        }
    }
}

TEST_F(Names, TheOpenDialogOpensANameInAnyScript) {
    const fs::path inside = makeForeignFiles();
    Launch launch("", folder, tmp);
    start(launch);
    for (std::size_t at = 0; at < foreignNames.size(); ++at) {
        replace(IDC_RESULT, "stale");
        PostMessageA(window, WM_COMMAND, IDC_OPEN, 0);
        const ShownBox dialog = findBox("Open a File For Cooking");
        ASSERT_NE(dialog.window, nullptr) << foreignNames[at].what;
        HWND edit = nullptr;
        ASSERT_TRUE(within([&] {
            return (edit = findChild(dialog.window, [](HWND child) {
                        return GetDlgCtrlID(child) == cmb13 && classOf(child) == "Edit";
                    })) != nullptr;
        }));
        const std::wstring path = (inside / foreignNames[at].name).wstring();
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageA(GetDlgItem(dialog.window, IDOK), BM_CLICK, 0, 0);
        EXPECT_TRUE(within([&] {
            return !IsWindow(dialog.window) && text(IDC_RESULT) == listingOf(at);
        })) << foreignNames[at].what
            << ": the result box shows " << text(IDC_RESULT);
        EXPECT_EQ(FindWindowA("#32770", "Failed to open the file"), nullptr)
            << foreignNames[at].what;
    }
    exitWith(launch);
}

// A real second launch with a name in any script, relative to the folder it
// is started in, and a relative name of more than 260 characters, which only
// the wide call makes full.
TEST_F(Names, ASecondLaunchHandsOverANameInAnyScript) {
    const fs::path inside = makeForeignFiles();
    fs::path relative;
    while (relative.wstring().size() <= 270)
        relative /= foreignFolder + L"-" + std::wstring(30, L'd');
    fs::create_directories(inside / relative);
    const fs::path longName = relative / foreignNames[0].name;
    writeFile(inside / longName, "long=1");
    Launch first("", folder, tmp);
    start(first);
    struct Case {
        std::string what;
        std::wstring argument;
        std::string result;
    };
    std::vector<Case> cases;
    for (std::size_t at = 0; at < foreignNames.size(); ++at)
        cases.push_back(
            {foreignNames[at].what, L"\"" + foreignNames[at].name + L"\"", listingOf(at)});
    cases.push_back(
        {"a relative name of " + std::to_string(longName.wstring().size()) + " characters",
         longName.wstring(), "long:  1\r\n"});
    for (const Case& handing : cases) {
        replace(IDC_RESULT, "stale");
        Launch second(handing.argument, inside, tmp);
        EXPECT_EQ(second.exitCode(), 0) << handing.what;
        EXPECT_TRUE(within([&] { return text(IDC_RESULT) == handing.result; }))
            << handing.what << ": the result box shows " << text(IDC_RESULT);
        if (HWND told = FindWindowA("#32770", "Failed to open the file")) {
            ADD_FAILURE() << handing.what << ": " << utf8Of(lettersOf(GetDlgItem(told, 0xFFFF)));
            SendMessageA(told, WM_COMMAND, IDOK, 0);
        }
    }
    exitWith(first);
}

// What a second launch sends, seen by a window of this process that stands
// in for the running copy: the mutex taken and a dialog-class window with the
// caption "Sorvane" and the main window's mark, which records each hand-over.
class RecordingReceiver {
  public:
    struct HandOver {
        ULONG_PTR kind;
        std::string bytes; // the data as sent, its zero included
    };

    RecordingReceiver() {
        mutex = CreateMutexA(nullptr, TRUE, "Sorvane Single Instance Mutex");
        thread = std::thread([this] {
            threadId = GetCurrentThreadId();
            HWND made = CreateWindowExA(0, "#32770", "Sorvane", WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
            if (made) {
                SetWindowLongPtrA(made, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record));
                SetPropA(made, handOverMark, reinterpret_cast<HANDLE>(1));
            }
            window = made;
            ready = true;
            MSG message;
            while (!done && GetMessageA(&message, nullptr, 0, 0))
                DispatchMessageA(&message);
            if (made) {
                RemovePropA(made, handOverMark);
                DestroyWindow(made);
            }
        });
        within([&] { return ready.load(); });
    }
    ~RecordingReceiver() {
        done = true;
        PostThreadMessageA(threadId, WM_NULL, 0, 0);
        thread.join();
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
        std::lock_guard lock(guard);
        received.clear();
    }
    RecordingReceiver(const RecordingReceiver&) = delete;
    RecordingReceiver& operator=(const RecordingReceiver&) = delete;

    bool standing() const { return window.load() != nullptr && mutex != nullptr; }
    static std::vector<HandOver> taken() {
        std::lock_guard lock(guard);
        std::vector<HandOver> all;
        all.swap(received);
        return all;
    }

  private:
    static LRESULT CALLBACK record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            std::lock_guard lock(guard);
            received.push_back(
                {data->dwData, std::string(static_cast<const char*>(data->lpData), data->cbData)});
            return TRUE;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    static inline std::mutex guard;
    static inline std::vector<HandOver> received;
    HANDLE mutex = nullptr;
    std::thread thread;
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> done{false};
    std::atomic<DWORD> threadId{0};
    std::atomic<bool> ready{false};
};

std::string codePageBytes(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    return bytes; // with its zero
}

std::string wideBytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()),
                       (text.size() + 1) * sizeof(wchar_t));
}

std::wstring fullPathOf(const fs::path& path) {
    std::wstring full(40000, L'\0');
    full.resize(GetFullPathNameW(path.wstring().c_str(), 40000, full.data(), nullptr));
    return full;
}

// The single-byte kind whenever the code page holds the full path, so that a
// running copy of an older build takes it; the wide kind otherwise. Either
// way the path is full, made so in the folder the second launch started in.
TEST_F(Names, ASecondLaunchSendsTheKindThatHoldsItsPath) {
    const RecordingReceiver receiver;
    ASSERT_TRUE(receiver.standing());
    const fs::path inside = folder / foreignFolder;
    fs::create_directories(inside);
    fs::path relative;
    while (relative.wstring().size() <= 270)
        relative /= std::wstring(40, L'r');
    struct Case {
        const char* what;
        std::wstring argument;
        fs::path started; // in
        ULONG_PTR kind;
        std::string bytes;
    };
    const std::wstring cafe = L"Caf\u00e9 form.txt"; // the code page (1252) holds it
    const std::wstring cyrillic = foreignNames[0].name;
    const Case cases[] = {
        {"a name the code page holds", L"\"" + cafe + L"\"", folder, WM_OPENPATH,
         codePageBytes(fullPathOf(folder / cafe))},
        {"a Cyrillic name", L"\"" + cyrillic + L"\"", folder, WM_OPENWIDEPATH,
         wideBytes(fullPathOf(folder / cyrillic))},
        {"a name in a Cyrillic folder", L"form.txt", inside, WM_OPENWIDEPATH,
         wideBytes(fullPathOf(inside / L"form.txt"))},
        {"a relative name over 260 characters", relative.wstring(), folder, WM_OPENPATH,
         codePageBytes(fullPathOf(folder / relative))},
    };
    for (const Case& sending : cases) {
        Launch second(sending.argument, sending.started, tmp);
        EXPECT_EQ(second.exitCode(), 0) << sending.what;
        const auto taken = RecordingReceiver::taken();
        ASSERT_EQ(taken.size(), 1u) << sending.what;
        EXPECT_EQ(taken[0].kind, sending.kind) << sending.what;
        EXPECT_EQ(taken[0].bytes, sending.bytes) << sending.what;
    }
}

// A name that can't be made full is not handed over as it stands, to be
// opened in the running copy's folder: the second launch says so itself. An
// argument of nothing but quotes names no file; one too long for any path
// reaches past the system's limit once the folder is put in front of it.
TEST_F(Names, ASecondLaunchThatCannotMakeItsPathFullSaysSo) {
    const RecordingReceiver receiver;
    ASSERT_TRUE(receiver.standing());
    fs::path deep = folder;
    while (deep.wstring().size() < 240)
        deep /= std::wstring(20, L'f');
    fs::create_directories(deep);
    struct Case {
        const char* what;
        std::wstring argument;
        fs::path started;
        std::string text; // the start of the message
    };
    const std::wstring tooLong(32767 - 8 - programPath.size(), L'x');
    const Case cases[] = {
        {"only quotes", L"\"\"", folder, "Can't open the following file:\n\nError code: 2"},
        {"too long for any path", tooLong, deep,
         "Can't open the following file:\n" + std::string(40, 'x')},
    };
    for (const Case& failing : cases) {
        Launch second(failing.argument, failing.started, tmp);
        ASSERT_TRUE(second.started) << failing.what;
        HWND box = boxOf(second.process.dwThreadId, "Failed to open the file");
        ASSERT_NE(box, nullptr) << failing.what << ": no message from the second launch";
        const ShownBox told = readBox(box);
        EXPECT_EQ(told.text.rfind(failing.text, 0), 0u)
            << failing.what << ": " << told.text.substr(0, 80);
        EXPECT_NE(told.icon, nullptr) << failing.what;
        SendMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(second.exitCode(), 0) << failing.what;
        EXPECT_TRUE(RecordingReceiver::taken().empty()) << failing.what << ": handed over";
    }
}

// The running window takes both kinds, as an older build and this one send
// them.
TEST_F(Names, TheRunningWindowTakesBothKinds) {
    const fs::path inside = makeForeignFiles();
    const fs::path cafe = folder / L"Caf\u00e9.txt";
    writeFile(cafe, "caf=1");
    Launch first("", folder, tmp);
    start(first);
    struct Case {
        const char* what;
        ULONG_PTR kind;
        std::string bytes;
        std::string result;
    };
    const Case cases[] = {
        {"single-byte", WM_OPENPATH, codePageBytes(cafe.wstring()), "caf:  1\r\n"},
        {"single-byte, in quotes", WM_OPENPATH, codePageBytes(L"\"" + cafe.wstring() + L"\""),
         "caf:  1\r\n"},
        {"wide", WM_OPENWIDEPATH, wideBytes((inside / foreignNames[2].name).wstring()),
         listingOf(2)},
    };
    for (const Case& handing : cases) {
        replace(IDC_RESULT, "stale");
        COPYDATASTRUCT data{handing.kind, static_cast<DWORD>(handing.bytes.size()),
                            const_cast<char*>(handing.bytes.data())};
        DWORD_PTR ignored;
        SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                            30000, &ignored);
        EXPECT_TRUE(within([&] { return text(IDC_RESULT) == handing.result; }))
            << handing.what << ": the result box shows " << text(IDC_RESULT);
    }
    exitWith(first);
}

// A second launch whose file fails to open ends at once: the running window
// has answered it before the message that the open shows, which stands in
// front and names the path in its own letters.
TEST_F(Names, ASecondLaunchWhoseFileFailsEndsAtOnce) {
    fs::create_directories(folder / foreignFolder);
    Launch first("", folder, tmp);
    start(first);
    const OtherWindow other;
    SetForegroundWindow(other.handle());
    ASSERT_TRUE(within([&] { return GetForegroundWindow() == other.handle(); }));
    const std::wstring missing = foreignFolder + L"\\\u043d\u0435\u0442.txt"; // нет.txt
    Launch second(L"\"" + missing + L"\"", folder, tmp);
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    HWND box = boxOf(thread, "Failed to open the file");
    ASSERT_NE(box, nullptr) << "no message for the missing file";
    EXPECT_EQ(second.exitCode(), 0) << "the second launch waits for the message";
    EXPECT_TRUE(IsWindow(box)) << "the message went before the second launch ended";
    const std::wstring told = lettersOf(GetDlgItem(box, messageBoxText));
    const std::wstring wanted =
        L"Can't open the following file:\n" + fullPathOf(folder / missing) + L"\nError code: 2";
    EXPECT_EQ(utf8Of(told), utf8Of(wanted));
    EXPECT_TRUE(within([&] { return GetForegroundWindow() == box; }, 5000))
        << "the message stays behind another window";
    // For people to look at: the message with the Cyrillic path.
    runUnix("import -window root '" + unixOutputFolder + "/cyrillic-path-message.png'");
    SendMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(within([&] { return !IsWindow(box); }));
    activateAfterBox();
    exitWith(first);
}

// The scratch files go to a TMP in any script: a Cyrillic folder of 200
// characters works as an ASCII one of 200 does, the limit counted in
// characters, not in the bytes of its UTF-8.
TEST_F(Names, ATmpFolderInAnyScriptHoldsTheScratchFiles) {
    writeFile(folder / "form.txt", "a=1");
    // In parts of at most 40 characters: a Linux file system takes at most
    // 255 bytes of UTF-8 in one name.
    auto ofLength = [&](const std::wstring& stem, std::size_t length) {
        fs::path made = folder / stem;
        while (made.wstring().size() < length) {
            const std::size_t left = length - made.wstring().size();
            made /= std::wstring(left > 41 ? 40 : left - 1, stem.back());
        }
        return made;
    };
    struct Case {
        const char* what;
        fs::path tmp;
    };
    const Case cases[] = {
        {"Cyrillic", folder / foreignFolder},
        {"CJK", folder / L"\u6771\u4eac"},
        {"an emoji", folder / L"tmp-\U0001F600"},
        {"ASCII, 200 characters", ofLength(L"ascii-t", 200)},
        {"Cyrillic, 200 characters", ofLength(foreignFolder, 200)},
    };
    for (const Case& scratch : cases) {
        ASSERT_LE(scratch.tmp.wstring().size(), 200u) << scratch.what;
        fs::create_directories(scratch.tmp);
        Launch launch("form.txt", folder, scratch.tmp);
        ASSERT_NO_FATAL_FAILURE(start(launch)) << scratch.what;
        EXPECT_TRUE(within([&] { return text(IDC_RESULT) == "a:  1\r\n"; }))
            << scratch.what << ": the result box shows " << text(IDC_RESULT);
        if (HWND told = FindWindowA("#32770", "Cannot proceed!")) {
            ADD_FAILURE() << scratch.what << ": " << textOf(GetDlgItem(told, messageBoxText));
            SendMessageA(told, WM_COMMAND, IDOK, 0);
        }
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(scratch.tmp))
            names.push_back(entry.path().filename().wstring());
        ASSERT_EQ(names.size(), 1u) << scratch.what << ": one TAB scratch file in TMP";
        EXPECT_EQ(names[0].rfind(L"~svtmp", 0), 0u) << scratch.what;
        EXPECT_EQ(readFile(scratch.tmp / names[0]), "1") << scratch.what;
        exitWith(launch);
        EXPECT_TRUE(fs::is_empty(scratch.tmp)) << scratch.what << ": the record outlived the run";
    }
}

} // namespace
