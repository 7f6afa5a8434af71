// The main window hosted in this test program, on a thread of its own, for
// what another process cannot reach: a drop handle, the fonts' LOGFONTA, the
// exact icon of a message box, and allocations and file opens made to fail.
#include "../../engine/cook_results.h"
#include "../../engine/files.h"
#include "../../engine/memory.h"
#include "../../resources/resource.h"
#include "../../shell/shell.h"
#include "driving.h"
#include "hosted_main_window.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The memory-shortfall message for a count of bytes.
std::string shortfall(double bytes) {
    char text[96];
    std::snprintf(text, sizeof text, "Not enough memory for data, tried to allocate %.2gKB.",
                  static_cast<float>(bytes) / 1024.0);
    return text;
}

// A message box seen in this process, with the icon it shows.
struct SeenBox {
    std::string caption, text;
    std::wstring wideText = {}; // the text as it stands, in any script
    HWND owner = nullptr;
    enum class Icon { none, error, other } icon = Icon::none;
};

class HostedWindow : public HostedMainWindow {
  protected:
    // A dialog of the window's thread other than the main window, if one stands.
    HWND shownBox() const {
        return findThreadWindow(hostThread, [this](HWND candidate) {
            return candidate != window && classOf(candidate) == "#32770" &&
                   IsWindowVisible(candidate);
        });
    }

    // A box of this process: its icon can be told apart by its pixels.
    static SeenBox read(HWND box) {
        const ShownBox shown = readBox(box);
        SeenBox seen{shown.caption, shown.text, lettersOf(GetDlgItem(box, messageBoxText)),
                     shown.owner};
        const auto icon = pixelsOf(shown.icon);
        if (icon.empty())
            seen.icon = SeenBox::Icon::none;
        else
            seen.icon = icon == pixelsOf(LoadIconA(nullptr, IDI_HAND)) ? SeenBox::Icon::error
                                                                       : SeenBox::Icon::other;
        return seen;
    }

    // Sends message to the window from a thread of its own and, until the
    // window has handled it, reads and dismisses every message box it shows.
    std::vector<SeenBox> sendAnswering(UINT message, WPARAM wParam, LPARAM lParam,
                                       HWND* topWhileShown = nullptr) {
        std::atomic<bool> handled{false};
        std::thread sender([&] {
            SendMessageA(window, message, wParam, lParam);
            handled = true;
        });
        std::vector<SeenBox> seen;
        const bool ended = within(
            [&] {
                if (HWND box = shownBox()) {
                    seen.push_back(read(box));
                    if (topWhileShown)
                        *topWhileShown = topOf(box);
                    SendMessageA(box, WM_COMMAND, IDOK, 0);
                    within([&] { return !IsWindow(box); });
                }
                return handled.load();
            },
            60000);
        if (!ended) { // a handler that never returns: nothing can be joined
            std::fprintf(stderr, "message %#x to the main window was not handled in 60 s\n",
                         message);
            std::abort();
        }
        sender.join();
        return seen;
    }

    // A second launch's hand-over, sent as sendAnswering sends: the window
    // answers the sender as soon as it has copied the path, so the messages
    // are read until its handling of the hand-over has returned, as a hook
    // on its thread tells. *answeredEarly: whether the sender was answered
    // while a message box of the hand-over stood.
    std::vector<SeenBox> handOverAnswering(const COPYDATASTRUCT& data,
                                           bool* answeredEarly = nullptr) {
        handOverReturned = false;
        HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, handOverHook, nullptr, hostThread);
        EXPECT_NE(hook, nullptr);
        std::atomic<bool> answered{false};
        bool early = false;
        std::thread sender([&] {
            SendMessageA(window, WM_COPYDATA, 0,
                         reinterpret_cast<LPARAM>(const_cast<COPYDATASTRUCT*>(&data)));
            answered = true;
        });
        std::vector<SeenBox> seen;
        within(
            [&] {
                if (HWND box = shownBox()) {
                    seen.push_back(read(box));
                    // A sender that waits for the box waits until it is gone.
                    early = within([&] { return answered.load(); }, 5000);
                    SendMessageA(box, WM_COMMAND, IDOK, 0);
                    within([&] { return !IsWindow(box); });
                }
                return answered.load() && handOverReturned.load();
            },
            60000);
        sender.join();
        UnhookWindowsHookEx(hook);
        if (answeredEarly)
            *answeredEarly = early;
        return seen;
    }

    static inline std::atomic<bool> handOverReturned{false};
    static LRESULT CALLBACK handOverHook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_COPYDATA)
            handOverReturned = true;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Which of the main window and front stands higher, passing over box.
    HWND topOf(HWND box) const {
        for (HWND at = GetTopWindow(nullptr); at; at = GetWindow(at, GW_HWNDNEXT))
            if (at != box && (at == window || at == front))
                return at;
        return nullptr;
    }

    // A drop of these files, as the shell would make it.
    static HDROP dropOf(const std::vector<std::string>& paths) {
        std::size_t size = sizeof(DROPFILES) + 1;
        for (const std::string& path : paths)
            size += path.size() + 1;
        HGLOBAL drop = GlobalAlloc(GHND, size);
        auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
        files->pFiles = sizeof(DROPFILES);
        char* at = reinterpret_cast<char*>(files + 1);
        for (const std::string& path : paths) {
            std::memcpy(at, path.c_str(), path.size() + 1);
            at += path.size() + 1;
        }
        GlobalUnlock(drop);
        return static_cast<HDROP>(drop);
    }

    // A drop as the shell makes it for names in any script: UTF-16 paths.
    std::vector<SeenBox> dropWide(const std::wstring& path) {
        const std::size_t size = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
        HGLOBAL handle = GlobalAlloc(GHND, size);
        auto* files = static_cast<DROPFILES*>(GlobalLock(handle));
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        std::memcpy(files + 1, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(handle);
        auto seen = sendAnswering(WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0);
        EXPECT_EQ(GlobalSize(handle), 0u) << "the drop was not released";
        return seen;
    }

    std::vector<SeenBox> drop(const std::vector<std::string>& paths, HWND* top = nullptr) {
        HDROP handle = dropOf(paths);
        auto seen = sendAnswering(WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0, top);
        EXPECT_EQ(GlobalSize(handle), 0u) << "the drop was not released";
        return seen;
    }

    std::vector<SeenBox> cook() { return sendAnswering(WM_COMMAND, IDC_COOK, 0); }

    HWND front = nullptr;
};

TEST_F(HostedWindow, TheBoxesAndLabelsHaveTheirFonts) {
    auto fontOf = [&](int id) {
        return reinterpret_cast<HFONT>(SendMessageA(control(id), WM_GETFONT, 0, 0));
    };
    const LONG boxHeight = screenFontHeight(8);
    struct Expected {
        const char* what;
        int id;
        const char* face;
        LONG height, weight;
        BYTE pitchAndFamily;
    };
    const Expected fonts[] = {
        {"source box", IDC_SOURCE, "Courier New", boxHeight, 0, FIXED_PITCH | FF_MODERN},
        {"result box", IDC_RESULT, "Courier New", boxHeight, 0, FIXED_PITCH | FF_MODERN},
        {"source label", IDC_SOURCE_LABEL, "Courier New", boxHeight, 0, FIXED_PITCH | FF_MODERN},
        {"result label", IDC_RESULT_LABEL, "Courier New", boxHeight, 0, FIXED_PITCH | FF_MODERN},
        {"version line", IDC_VERSION, "MS Sans Serif", 14, FW_BOLD, 0},
    };
    for (const Expected& font : fonts) {
        ASSERT_NE(fontOf(font.id), nullptr) << font.what;
        const LOGFONTA described = logfontOf(fontOf(font.id));
        EXPECT_STREQ(described.lfFaceName, font.face) << font.what;
        EXPECT_EQ(described.lfHeight, font.height) << font.what;
        EXPECT_EQ(described.lfWidth, 0) << font.what;
        EXPECT_EQ(described.lfWeight, font.weight) << font.what;
        EXPECT_EQ(described.lfItalic | described.lfUnderline | described.lfStrikeOut, 0)
            << font.what;
        EXPECT_EQ(described.lfCharSet, DEFAULT_CHARSET) << font.what;
        EXPECT_EQ(described.lfPitchAndFamily, font.pitchAndFamily) << font.what;
    }
    EXPECT_EQ(fontOf(IDC_SOURCE), fontOf(IDC_RESULT)) << "the boxes share one font";
    EXPECT_EQ(fontOf(IDC_SOURCE_LABEL), fontOf(IDC_RESULT_LABEL)) << "the labels share one";
    EXPECT_NE(fontOf(IDC_SOURCE), fontOf(IDC_SOURCE_LABEL)) << "labels have a font of their own";
    // The buttons and the credit line keep the dialog's font, Helv 8.
    const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    for (int id : {IDC_COOK, IDC_OPEN, IDC_ABOUT, IDCANCEL, IDC_SAVE, IDC_PRINT, IDC_CREDIT})
        EXPECT_EQ(fontOf(id), dialogFont) << "control " << id;
    EXPECT_STREQ(logfontOf(dialogFont).lfFaceName, "Helv");
}

// The size of an icon's picture, or 0 x 0 for a handle that is no icon (any
// more).
SIZE sizeOf(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return {0, 0};
    BITMAP bitmap{};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
}

// The caption, the taskbar and Alt+Tab show the program's icon: the big one
// 32 x 32, the small one made from the same image at the small size (16 x 16
// at 96 dpi), which goes with the window.
TEST_F(HostedWindow, TheWindowHasTheProgramsIconBigAndSmall) {
    const auto iconOf = [&](WPARAM which) {
        return reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, which, 0));
    };
    const HICON big = iconOf(ICON_BIG), small = iconOf(ICON_SMALL);
    ASSERT_NE(big, nullptr) << "no big icon";
    ASSERT_NE(small, nullptr) << "no small icon";
    EXPECT_NE(big, small);
    const HICON program = LoadIconA(appInstance, "SORVANEBIG");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(pixelsOf(big), pixelsOf(program)) << "the big icon is not the program's";
    EXPECT_EQ(sizeOf(big).cx, 32);
    EXPECT_EQ(sizeOf(big).cy, 32);

    const int width = GetSystemMetrics(SM_CXSMICON), height = GetSystemMetrics(SM_CYSMICON);
    EXPECT_EQ(sizeOf(small).cx, width);
    EXPECT_EQ(sizeOf(small).cy, height);
    const HICON expected =
        static_cast<HICON>(LoadImageA(appInstance, "SORVANEBIG", IMAGE_ICON, width, height, 0));
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(pixelsOf(small), pixelsOf(expected)) << "the small icon is not the program's";
    EXPECT_NE(pixelsOf(small), pixelsOf(LoadIconA(nullptr, IDI_APPLICATION)));
    DestroyIcon(expected);

    // Closed, the window has released the small icon; the big one is shared.
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    host.join();
    EXPECT_EQ(sizeOf(small).cx, 0) << "the small icon outlives the window";
    EXPECT_EQ(sizeOf(big).cx, 32);
}

TEST_F(HostedWindow, ADroppedFileIsLoadedAsItIsAndCooked) {
    for (const LoadCase& bytes : loadedBytes) {
        const fs::path file = folder / "dropped.txt";
        writeFile(file, bytes.file);
        paste(IDC_RESULT, "stale");
        const auto seen = drop({file.string()});
        EXPECT_TRUE(seen.empty()) << bytes.what << ": a message: "
                                  << (seen.empty() ? "" : seen[0].caption + ": " + seen[0].text);
        EXPECT_EQ(text(IDC_SOURCE), bytes.source) << bytes.what;
        EXPECT_EQ(text(IDC_RESULT), bytes.result) << bytes.what;
        EXPECT_FALSE(enabled(IDC_COOK)) << bytes.what;
    }
    // A path longer than 259 characters loads as well.
    fs::path deep = folder;
    while (deep.string().size() < 300)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    writeFile(deep / "long.txt", "l=deep");
    EXPECT_TRUE(drop({(deep / "long.txt").string()}).empty());
    EXPECT_EQ(text(IDC_RESULT), "l:  deep\r\n");
    EXPECT_EQ(engineLiveBlocks(), liveBlocks + 1) << "more than the TAB scratch path";
}

// With no common controls manifest, as in this test program, the boxes are
// Unicode windows all the same: letters outside the code page, pasted, are
// kept and cooked as UTF-8.
TEST_F(HostedWindow, TheBoxesTakeLettersOutsideTheCodePage) {
    EXPECT_TRUE(IsWindowUnicode(control(IDC_SOURCE)));
    EXPECT_TRUE(IsWindowUnicode(control(IDC_RESULT)));
    const std::wstring letters = L"town=\u0141\u00F3d\u017A&name=\u0414\u043C\u0438";
    ASSERT_TRUE(pasteLetters(control(IDC_SOURCE), letters));
    EXPECT_TRUE(lettersOf(control(IDC_SOURCE)) == letters) << "the pasted letters";
    EXPECT_TRUE(cook().empty());
    EXPECT_TRUE(lettersOf(control(IDC_RESULT)) ==
                L"town:  \u0141\u00F3d\u017A\r\nname:  \u0414\u043C\u0438\r\n");
}

// The TAB record's scratch file goes to TMP as the system's wide environment
// holds it, in any script. The C runtime's copy of the environment is not
// read: here it still names the folder that the fixture set, as a program's
// runtime, made from the code page, would name one whose letters it lacks.
TEST_F(HostedWindow, TheScratchFileGoesToTmpAsTheSystemHoldsIt) {
    const fs::path foreign = folder / fs::path(L"\u0412\u0440\u0435\u043C\u044F");
    fs::create_directories(foreign);
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", foreign.wstring().c_str()));
    paste(IDC_SOURCE, "a=1");
    const auto seen = cook();
    SetEnvironmentVariableW(L"TMP", tmp.wstring().c_str());
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(scratchFiles(foreign).size(), 1u) << "no record in the TMP that is set";
    EXPECT_TRUE(scratchFiles(tmp).empty()) << "a record in the runtime's TMP";
}

// What front's thread saw of front's place in the Z order: how often it was
// moved in it, and whether it stood on top, with no box of the main window's
// thread showing, right after the last move.
struct FrontMoves {
    HWND front = nullptr;
    std::function<bool()> boxShown; // a box of the main window's thread stands
    std::atomic<int> moves{0};
    std::atomic<bool> lastOnTopWithNoBox{false};
};
static FrontMoves* watchedFront = nullptr;

static LRESULT CALLBACK frontMovesHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && watchedFront && message->hwnd == watchedFront->front &&
        message->message == WM_WINDOWPOSCHANGED &&
        !(reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_NOZORDER)) {
        watchedFront->lastOnTopWithNoBox =
            !watchedFront->boxShown() && GetTopWindow(nullptr) == watchedFront->front;
        ++watchedFront->moves;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(HostedWindow, TwoFilesAtOnceAreRefusedWithTheWindowOrderRestored) {
    paste(IDC_SOURCE, "kept=1");
    writeFile(folder / "one.txt", "o=1");
    writeFile(folder / "two.txt", "t=2");
    // A window of another thread at the top of the Z order, set once the main
    // window's thread has read what the other window's activation queued.
    const OtherWindow other;
    front = other.handle();
    settle();
    SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    settle();
    ASSERT_EQ(topOf(nullptr), front);

    // Wine reads the events of the notice's coming and going on the main
    // window's thread when that thread next waits, and under load that can be
    // after the restoring and move the main window up again. What the program
    // did is therefore read where it happened: on the other window's thread.
    FrontMoves moves;
    moves.front = front;
    moves.boxShown = [this] { return shownBox() != nullptr; };
    watchedFront = &moves;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, frontMovesHook, nullptr,
                                   GetWindowThreadProcessId(front, nullptr));
    ASSERT_NE(hook, nullptr);
    HWND topWhileShown = nullptr;
    const auto seen =
        drop({(folder / "one.txt").string(), (folder / "two.txt").string()}, &topWhileShown);
    UnhookWindowsHookEx(hook);
    watchedFront = nullptr;

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Drag and drop");
    EXPECT_EQ(seen[0].text, "One file at a time please.");
    EXPECT_EQ(seen[0].owner, window);
    EXPECT_EQ(seen[0].icon, SeenBox::Icon::none) << "the drop notice has no icon";
    EXPECT_EQ(topWhileShown, window) << "the main window is raised under the notice";
    EXPECT_GE(moves.moves.load(), 1) << "the earlier top window was not moved back";
    EXPECT_TRUE(moves.lastOnTopWithNoBox)
        << "the earlier top window is back on top once the notice has gone";
    EXPECT_EQ(text(IDC_SOURCE), "kept=1");
    EXPECT_EQ(text(IDC_RESULT), "");
}

// Each failure of a load is one message, owned by the main window, with the
// error icon; nothing of the window changes, and nothing stays allocated.
TEST_F(HostedWindow, FailedLoadsAreToldAndChangeNothing) {
    fs::create_directories(folder / "a folder");
    const std::string sized(3000, 'x'); // 3000 bytes: 2.9 KB
    writeFile(folder / "sized.txt", sized);
    const std::string path = (folder / "sized.txt").string();
    std::string utf16 = "\xFF\xFE";
    for (int unit = 0; unit < 1500; ++unit)
        utf16 += std::string("\x41\x04", 2); // Cyrillic A
    writeFile(folder / "utf16.txt", utf16);
    writeFile(folder / "utf8.txt", "\xEF\xBB\xBF" + sized);
    struct Case {
        const char* what;
        unsigned long failingAllocation;
        std::string dropped, caption, text;
    };
    const Case cases[] = {
        {"a dropped folder", 0, (folder / "a folder").string(), "Failed to open the file",
         "Can't open the following file:\n" + (folder / "a folder").string() + "\nError code: 13"},
        {"no memory for the path", 1, path, "Failed to allocate enough memory!",
         shortfall(path.size() + 1)},
        {"no memory for the file", 2, path, "Failed to allocate enough memory!",
         "Not enough memory for data, tried to allocate 2.9KB."},
        {"no memory for the letters", 3, path, "Failed to allocate enough memory!",
         shortfall(2.0 * (sized.size() + 1))},
        {"no memory for the letters of UTF-16", 3, (folder / "utf16.txt").string(),
         "Failed to allocate enough memory!", shortfall(2.0 * (1500 + 1))},
        {"no memory for the letters of marked UTF-8", 3, (folder / "utf8.txt").string(),
         "Failed to allocate enough memory!", shortfall(2.0 * (sized.size() + 1))},
        {"no memory for the message", 2, (folder / "missing.txt").string(),
         "Failed to allocate enough memory!", "Not enough memory for data, tried to allocate "},
    };
    const WindowState before = prepared();
    for (const Case& failing : cases) {
        failAllocation(failing.failingAllocation);
        const auto seen = drop({failing.dropped});
        failAllocation(0);
        ASSERT_EQ(seen.size(), 1u) << failing.what;
        EXPECT_EQ(seen[0].caption, failing.caption) << failing.what;
        // The last case's size is the message's buffer: its text is not spelled out.
        EXPECT_EQ(seen[0].text.rfind(failing.text, 0), 0u) << failing.what << ": " << seen[0].text;
        EXPECT_EQ(seen[0].owner, window) << failing.what;
        EXPECT_EQ(seen[0].icon, SeenBox::Icon::error) << failing.what;
        EXPECT_TRUE(state() == before) << failing.what << " changed the window";
        EXPECT_EQ(engineLiveBlocks(), liveBlocks) << failing.what;
    }
}

// A dropped file of any name loads; a long one is counted in characters, as
// the system counts a path, not in the bytes of its UTF-8. One that fails is
// named in its own letters.
TEST_F(HostedWindow, ADroppedNameInAnyScriptLoads) {
    const fs::path inside = folder / foreignFolder;
    fs::create_directories(inside);
    std::vector<std::pair<std::string, fs::path>> cases;
    for (const ForeignName& name : foreignNames)
        cases.emplace_back(name.what, inside / name.name);
    fs::path deep = inside;
    while (deep.wstring().size() < 240)
        deep /= std::wstring(30, L'\u0434');
    fs::create_directories(deep);
    cases.emplace_back("a Cyrillic path of about 250 characters", deep / L"\u0444.txt");
    for (std::size_t at = 0; at < cases.size(); ++at) {
        writeFile(cases[at].second, "d=" + std::to_string(at));
        const auto seen = dropWide(cases[at].second.wstring());
        EXPECT_TRUE(seen.empty()) << cases[at].first << ": " << (seen.empty() ? "" : seen[0].text);
        EXPECT_EQ(text(IDC_RESULT), "d:  " + std::to_string(at) + "\r\n") << cases[at].first;
    }
    const fs::path missing = inside / L"\u043d\u0435\u0442.txt";
    const auto seen = dropWide(missing.wstring());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Failed to open the file");
    EXPECT_EQ(utf8Of(seen[0].wideText),
              utf8Of(L"Can't open the following file:\n" + missing.wstring() + L"\nError code: 2"));
    EXPECT_EQ(engineLiveBlocks(), liveBlocks + 1) << "more than the TAB scratch path";
}

// A second launch's text that does not end in its zero, or carries another
// tag, is not acted on; one that does is opened from a copy. The two kinds
// alike: the code page's bytes, as every build sends, and UTF-16 for a name
// that the code page does not hold.
TEST_F(HostedWindow, AHandOverIsOpenedOnlyWhenWhole) {
    const fs::path cyrillic = folder / L"\u0414\u043c\u0438\u0442\u0440\u0438\u0439";
    fs::create_directories(cyrillic);
    const fs::path wideFile = cyrillic / L"\u0444\u043e\u0440\u043c\u0430-\u6771\u4eac.txt";
    writeFile(wideFile, "w=2");
    writeFile(folder / "form.txt", "h=1");
    // In quotes, which openPath removes from its copy, not from what was sent.
    std::string name = "\"";
    name += (folder / "form.txt").string();
    name += '"';
    const std::wstring wideName = L"\"" + wideFile.wstring() + L"\"";
    auto handOver = [&](ULONG_PTR tag, DWORD size, bool* answeredEarly = nullptr) {
        const COPYDATASTRUCT data{tag, size, const_cast<char*>(name.c_str())};
        return handOverAnswering(data, answeredEarly);
    };
    auto handOverWide = [&](ULONG_PTR tag, DWORD size) {
        const COPYDATASTRUCT data{tag, size, const_cast<wchar_t*>(wideName.c_str())};
        return handOverAnswering(data);
    };
    const DWORD wideSize = static_cast<DWORD>((wideName.size() + 1) * sizeof(wchar_t));
    EXPECT_TRUE(handOver(WM_OPENPATH, static_cast<DWORD>(name.size())).empty());
    EXPECT_TRUE(handOver(WM_OPENPATH + 1, static_cast<DWORD>(name.size() + 1)).empty());
    EXPECT_TRUE(handOverWide(WM_OPENWIDEPATH, wideSize - 2).empty()) << "without its zero";
    EXPECT_TRUE(handOverWide(WM_OPENWIDEPATH, wideSize - 1).empty()) << "an odd size";
    EXPECT_EQ(text(IDC_SOURCE), "") << "an unterminated or foreign block was opened";
    // Each block that the copy takes: the UTF-16 form, then the UTF-8 one.
    for (unsigned long nth : {1ul, 2ul}) {
        failAllocation(nth);
        bool answeredEarly = false;
        const auto seen =
            handOver(WM_OPENPATH, static_cast<DWORD>(name.size() + 1), &answeredEarly);
        failAllocation(0);
        ASSERT_EQ(seen.size(), 1u) << nth;
        EXPECT_EQ(seen[0].caption, "Failed to allocate enough memory!") << nth;
        EXPECT_EQ(seen[0].owner, window) << nth;
        EXPECT_TRUE(answeredEarly) << nth << ": the sender waited for the message";
        EXPECT_EQ(text(IDC_SOURCE), "") << nth;
        EXPECT_EQ(engineLiveBlocks(), liveBlocks) << nth;
    }
    EXPECT_TRUE(handOver(WM_OPENPATH, static_cast<DWORD>(name.size() + 1)).empty());
    EXPECT_EQ(text(IDC_RESULT), "h:  1\r\n");
    EXPECT_EQ(name.front(), '"') << "the sender's text was changed";
    EXPECT_EQ(engineLiveBlocks(), liveBlocks + 1) << "more than the TAB scratch path";
    EXPECT_TRUE(handOverWide(WM_OPENWIDEPATH, wideSize).empty());
    EXPECT_EQ(text(IDC_RESULT), "w:  2\r\n") << "the wide kind";
    EXPECT_EQ(wideName.front(), L'"') << "the sender's text was changed";
    EXPECT_EQ(engineLiveBlocks(), liveBlocks + 1);
}

// Each allocation of a cook made to fail in turn: one message each time, with
// its owner and icon, all memory given back, and the window left as the
// failure's row says.
TEST_F(HostedWindow, EveryAllocationOfACookCanFail) {
    const std::string source = "a=1&b=hello+world%21";
    const std::string listing = "a:  1\r\nb:  hello world!\r\n";
    paste(IDC_SOURCE, source);
    std::vector<std::string> captions;
    bool recordKept = false, listingRowSeen = false;
    for (unsigned long nth = 1;; ++nth) {
        ASSERT_LT(nth, 200u) << "a cook that never succeeds";
        replace(IDC_RESULT, "earlier");
        replace(IDC_SOURCE, source);
        failAllocation(nth);
        const auto seen = cook();
        failAllocation(0);
        if (seen.empty()) { // the path of the TAB scratch file is kept
            EXPECT_EQ(engineLiveBlocks(), liveBlocks + 1);
            EXPECT_EQ(text(IDC_RESULT), listing);
            break;
        }
        ASSERT_EQ(seen.size(), 1u) << "allocation " << nth;
        const SeenBox& box = seen[0];
        captions.push_back(box.caption);
        EXPECT_EQ(box.icon, SeenBox::Icon::error) << box.caption;
        // The listing's letters for the result box: the cook is over but for
        // them, and the box is emptied rather than keep a listing not this one.
        const bool listingLetters = box.caption == "Not enough memory!" &&
                                    box.text == shortfall(2.0 * (listing.size() + 1));
        // From then on, the path of the TAB record that that cook wrote.
        recordKept = recordKept || listingLetters;
        EXPECT_EQ(engineLiveBlocks(), liveBlocks + (recordKept ? 1 : 0))
            << "allocation " << nth << ": " << box.caption;
        if (listingLetters) {
            listingRowSeen = true;
            EXPECT_EQ(box.owner, window);
            EXPECT_EQ(text(IDC_RESULT), "");
            EXPECT_FALSE(enabled(IDC_COOK));
            continue;
        }
        if (box.caption == "Not enough memory!") { // the source read back: letters, bytes
            EXPECT_TRUE(box.text == shortfall(2.0 * (source.size() + 1)) ||
                        box.text == shortfall(source.size() + 1.0))
                << box.text;
            EXPECT_EQ(box.owner, window);
        } else if (box.caption == "Failed to allocate enough memory!") { // the read-back
            EXPECT_EQ(box.owner, window);
        } else { // the parser's and the scratch files' messages have no owner
            EXPECT_EQ(box.owner, nullptr) << box.caption;
        }
        const bool parsed =
            box.caption != "Not enough memory!" && box.caption != "decodeandaccomodatedata";
        EXPECT_EQ(enabled(IDC_COOK), !parsed) << box.caption;
        EXPECT_TRUE(enabled(IDC_SAVE)) << box.caption; // by the edit, or by the cook
        // Only the TAB record's failures come after the listing is in the box.
        const std::string result = text(IDC_RESULT);
        EXPECT_TRUE(result == "earlier" || (box.caption == "Out of memory!" && result == listing))
            << box.caption << ": result box " << result;
        if (parsed) {
            activateAfterBox();
            EXPECT_TRUE(focusOn(IDC_RESULT)) << box.caption << ": the focus";
        }
    }
    ASSERT_FALSE(captions.empty()) << "no allocation of a cook failed with a message";
    EXPECT_TRUE(listingRowSeen) << "no failure to put the listing's letters into the box";
    EXPECT_EQ(captions.front(), "Not enough memory!");
    EXPECT_NE(std::find(captions.begin(), captions.end(), "decodeandaccomodatedata"),
              captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Failed to allocate enough memory!"),
              captions.end());
}

// A request whose query and body both hold variables is cooked from a text
// put together for it; when its memory cannot be had, the source copy's
// message tells the size asked for, and the window stays as it was.
TEST_F(HostedWindow, AnAssembledFormThatCannotBeHadIsTold) {
    const std::string request = "POST /f?a=1 HTTP/1.1\r\n\r\nb=2";
    paste(IDC_RESULT, "earlier");
    paste(IDC_SOURCE, request);
    const WindowState before = state();
    failAllocation(3); // the box's letters and their bytes are the first two
    const auto seen = cook();
    failAllocation(0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Not enough memory!");
    EXPECT_EQ(seen[0].text, shortfall(8)); // "a=1", "&", "b=2" and the terminator
    EXPECT_EQ(seen[0].owner, window);
    EXPECT_EQ(seen[0].icon, SeenBox::Icon::error);
    EXPECT_TRUE(state() == before) << "the failure changed the window";
    EXPECT_EQ(engineLiveBlocks(), liveBlocks);
    EXPECT_TRUE(cook().empty());
    EXPECT_EQ(text(IDC_RESULT), "a:  1\r\nb:  2\r\n");
    EXPECT_EQ(text(IDC_SOURCE), request);
}

TEST_F(HostedWindow, AListingThatCannotBeReadBackIsTold) {
    paste(IDC_RESULT, "earlier");
    paste(IDC_SOURCE, "a=1");
    failFileOpen(2); // the listing scratch file opens for writing, not for reading
    const auto seen = cook();
    failFileOpen(0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Can't proceed!");
    EXPECT_EQ(seen[0].text, "Now this is really wierd: I can't open the temporary file that I "
                            "just have written to! Now what are chances of this happenin'?");
    EXPECT_EQ(seen[0].owner, nullptr);
    EXPECT_EQ(text(IDC_RESULT), "earlier");
    EXPECT_FALSE(enabled(IDC_COOK));
    EXPECT_TRUE(enabled(IDC_SAVE) && enabled(IDC_PRINT));
}

// The text to print is copied first: without memory for it nothing else
// happens, not even the Print dialog.
TEST_F(HostedWindow, NoMemoryForTheTextToPrintIsTold) {
    paste(IDC_RESULT, "to print\r\n");
    failAllocation(1);
    const auto seen = sendAnswering(WM_COMMAND, IDC_PRINT, 0);
    failAllocation(0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Print");
    EXPECT_EQ(seen[0].text, "Not enough memory for this operation.");
    EXPECT_EQ(seen[0].owner, window);
    EXPECT_EQ(seen[0].icon, SeenBox::Icon::error);
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(engineLiveBlocks(), liveBlocks);
}

// Where each visual line of the box begins.
std::vector<LRESULT> lineStarts(HWND box) {
    std::vector<LRESULT> starts;
    const LRESULT lines = SendMessageA(box, EM_GETLINECOUNT, 0, 0);
    for (LRESULT line = 0; line < lines; ++line)
        starts.push_back(SendMessageA(box, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    return starts;
}

// Words separated by white space, each line ended at the start of a word
// before the box's guess and, while the part before it is too wide, at the one
// before that: how the box lays a line out with a plain procedure. The boxes
// are Unicode windows, which hand a procedure UTF-16.
int CALLBACK plainWordBreaks(LPWSTR text, int index, int count, int action) {
    const auto space = [&](int at) {
        return text[at] == L' ' || text[at] == L'\t' || text[at] == L'\r' || text[at] == L'\n';
    };
    if (action == WB_ISDELIMITER)
        return index >= 0 && index < count && space(index);
    if (action == WB_RIGHT) {
        while (index < count && !space(index))
            ++index;
        while (index < count && space(index))
            ++index;
        return index;
    }
    int start = index > 0 ? index - 1 : 0;
    while (start > 0 && space(start))
        --start;
    while (start > 0 && !space(start - 1))
        --start;
    return start;
}

// A hidden box of the same kind, size and font as box, with a plain
// procedure: how the box lays out a text by itself.
class PlainProbe {
  public:
    explicit PlainProbe(HWND box) {
        RECT frame{};
        GetWindowRect(box, &frame);
        const LONG style = (GetWindowLongW(box, GWL_STYLE) & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
        probe = CreateWindowExW(GetWindowLongW(box, GWL_EXSTYLE), L"EDIT", nullptr, style, 0, 0,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(probe, WM_SETFONT, SendMessageW(box, WM_GETFONT, 0, 0), FALSE);
        SendMessageW(probe, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(plainWordBreaks));
    }
    ~PlainProbe() { DestroyWindow(probe); }
    PlainProbe(const PlainProbe&) = delete;
    PlainProbe& operator=(const PlainProbe&) = delete;

    LONG formatWidth() const {
        RECT format{};
        SendMessageW(probe, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        return format.right - format.left;
    }
    // Whether text, alone in the box, stays one line.
    bool fits(const std::wstring& text) const {
        SendMessageW(probe, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return SendMessageW(probe, EM_GETLINECOUNT, 0, 0) == 1;
    }
    // The units of the first line that the box makes of text.
    std::size_t firstLine(const std::wstring& text) const {
        SendMessageW(probe, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        const LRESULT second = SendMessageW(probe, EM_LINEINDEX, 1, 0);
        return second < 0 ? text.size() : static_cast<std::size_t>(second);
    }

  private:
    HWND probe;
};

// The boxes' own word-break procedure tells the box where a line can end, so
// that a line full of TABs is not measured again for every word back from the
// box's guess. Every line that wraps must fit in the box, and be no shorter
// than the box makes it from the same start with a plain procedure, which
// ends it before the word that the box's guess falls in: a guess that depends
// on the rest of the paragraph and may fall short of what fits.
TEST_F(HostedWindow, TheBoxesEndLinesNoShorterThanAPlainProcedureDoes) {
    std::string text;
    for (int line = 0; line < 60; ++line) {
        for (int word = 0; word < 12 + line % 7; ++word)
            text += std::string(1 + (line * 7 + word * 3) % 9, static_cast<char>('a' + word % 26)) +
                    (word % 3 == 0   ? "\t"
                     : word % 3 == 1 ? " "
                                     : "\t\t");
        text += line % 4 == 0 ? "\r\n\t" : "x\r\n";
    }
    const std::wstring letters(text.begin(), text.end());
    for (const int id : {IDC_SOURCE, IDC_RESULT}) {
        HWND box = control(id);
        ASSERT_NE(SendMessageA(box, EM_GETWORDBREAKPROC, 0, 0), 0)
            << id << ": the box has no procedure of the window's";
        SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        const std::vector<LRESULT> starts = lineStarts(box);
        const PlainProbe probe(box);
        RECT format{};
        SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        ASSERT_EQ(probe.formatWidth(), format.right - format.left);
        std::size_t wrapped = 0;
        for (std::size_t line = 0; line + 1 < starts.size(); ++line) {
            const auto start = static_cast<std::size_t>(starts[line]);
            const auto next = static_cast<std::size_t>(starts[line + 1]);
            if (letters[next - 1] == L'\n') // a paragraph ends here
                continue;
            ++wrapped;
            std::size_t paragraphEnd = next;
            while (paragraphEnd < letters.size() && letters[paragraphEnd] != L'\r' &&
                   letters[paragraphEnd] != L'\n')
                ++paragraphEnd;
            EXPECT_TRUE(probe.fits(letters.substr(start, next - start)))
                << id << ": line " << line << " is too wide";
            EXPECT_GE(next - start, probe.firstLine(letters.substr(start, paragraphEnd - start)))
                << id << ": line " << line << " is shorter than the box makes it by itself";
        }
        SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        EXPECT_GT(wrapped, 60u) << id << ": the lines were not wrapped";
    }
}

// A fill in pieces of every small size, so that a piece ends at every place
// of the text once: between the CR and the LF of a line end, and between the
// two units of a character pair. The box then stands as a single set leaves
// it, the same letters and the same visual lines.
TEST_F(HostedWindow, APieceEndAtEveryPlaceOfALineEndOrAPairChangesNothing) {
    std::string file(1100, 'a'); // a line long enough to go in in pieces
    for (int line = 0; line < 12; ++line)
        file += "\r\n" + std::string(static_cast<std::size_t>(line % 5), 'b') +
                (line % 3 ? "\xF0\x9F\x98\x80" : "");
    file += "\r\r\nend";
    const fs::path path = folder / "lines.txt";
    writeFile(path, file);
    HWND box = control(IDC_SOURCE);
    for (const std::size_t size : {5u, 6u, 7u, 8u, 9u, 10u, 11u}) {
        forceFillPieceSize(size);
        const auto seen = drop({path.string()});
        forceFillPieceSize(0);
        ASSERT_TRUE(seen.empty()) << size;
        const std::wstring letters = lettersOf(box);
        EXPECT_TRUE(letters == utf8Letters(file)) << "pieces of " << size;
        const std::vector<LRESULT> filled = lineStarts(box);
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(letters.c_str()));
        EXPECT_TRUE(lineStarts(box) == filled) << "pieces of " << size;
    }
}

// The characters that a line of the box holds, as the program measures them:
// its format rectangle in average character widths of its font.
int lineLengthOf(HWND box) {
    RECT format{};
    SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    return static_cast<int>((format.right - format.left) / std::max(1L, metrics.tmAveCharWidth));
}

// A long line of a form laid out in pieces ends its visual lines where a
// single set of it does, although the box guesses a line's end from how much
// text follows it, which is little at a piece's end and much in one set. Where
// the two differed, an edit before such a line made the box lay out the whole
// rest of the paragraph again, measuring all that follows for each line. Here
// every two fields fill a line of the box exactly, so that each line's "&"
// stands in its last column.
TEST_F(HostedWindow, ALongLineFilledInPiecesEndsItsLinesWhereASingleSetDoes) {
    HWND box = control(IDC_SOURCE);
    RECT frame{};
    GetWindowRect(window, &frame);
    const auto field = [](int length) { return "k=" + std::string(length - 3, 'v') + "&"; };
    const fs::path path = folder / "form.txt";
    // At the first size and wider, so that lines of other lengths end so.
    for (const LONG wider : {0, 97, 230}) {
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + wider,
                     frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const int columns = lineLengthOf(box);
        ASSERT_GT(columns, 30);
        std::string form;
        for (int pair = 0; form.size() < 8000; ++pair) {
            const int first = 8 + pair % 10;
            form += field(first) + field(columns - first);
        }
        writeFile(path, form);
        for (const std::size_t size : {300u, 1000u, 4096u}) {
            SCOPED_TRACE(std::to_string(columns) + " columns, pieces of " + std::to_string(size));
            forceFillPieceSize(size);
            const auto seen = drop({path.string()});
            forceFillPieceSize(0);
            ASSERT_TRUE(seen.empty());
            const std::wstring letters = lettersOf(box);
            ASSERT_TRUE(letters == utf8Letters(form));
            const std::vector<LRESULT> filled = lineStarts(box);
            SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(letters.c_str()));
            const std::vector<LRESULT> set = lineStarts(box);
            std::size_t moved = 0;
            for (std::size_t line = 0; line < std::min(set.size(), filled.size()); ++line)
                moved += set[line] != filled[line];
            EXPECT_TRUE(set == filled) << filled.size() << " lines, set at once " << set.size()
                                       << ", " << moved << " of them begin elsewhere";
            EXPECT_EQ(set.size(), form.size() / columns + (form.size() % columns != 0))
                << "the lines are not full";
        }
    }
}

// "AbortDlg" as the resource holds it: a classic template in U.S. English.
TEST_F(HostedWindow, ThePrintingWindowsTemplateIsAsDesigned) {
    HRSRC found = FindResourceExA(appInstance, MAKEINTRESOURCEA(5), "AbortDlg",
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(found, nullptr);
    const auto* words = static_cast<const WORD*>(LockResource(LoadResource(appInstance, found)));
    ASSERT_NE(words, nullptr);
    const auto* dialog = reinterpret_cast<const DLGTEMPLATE*>(words);
    EXPECT_EQ(dialog->style, 0x90C00040u);
    EXPECT_EQ(dialog->dwExtendedStyle, 0u);
    EXPECT_EQ(dialog->cdit, 2);
    EXPECT_EQ(std::vector<int>({dialog->x, dialog->y, dialog->cx, dialog->cy}),
              std::vector<int>({33, 32, 126, 49}));
    const WORD* at = words + 9; // past the fixed part
    auto text = [&] {
        std::string read;
        for (; *at; ++at)
            read += static_cast<char>(*at);
        ++at;
        return read;
    };
    EXPECT_EQ(at[0], 0) << "a menu";
    EXPECT_EQ(at[1], 0) << "a window class";
    at += 2;
    EXPECT_EQ(text(), "Sorvane Printing");
    EXPECT_EQ(*at++, 8) << "point size";
    EXPECT_EQ(text(), "MS Sans Serif");
    struct Item {
        DWORD style;
        std::vector<int> place;
        WORD id;
        std::string windowClass, text;
    };
    const Item items[] = {
        {0x50000001, {20, 6, 86, 8}, IDC_PRINTING_TEXT, "STATIC", "Now printing the results...."},
        {0x50010001, {41, 26, 45, 15}, IDC_PRINTING_CANCEL, "BUTTON", "Cancel"},
    };
    for (const Item& wanted : items) {
        at = reinterpret_cast<const WORD*>((reinterpret_cast<UINT_PTR>(at) + 3) & ~UINT_PTR(3));
        const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(at);
        EXPECT_EQ(item->style, wanted.style) << wanted.text;
        EXPECT_EQ(item->dwExtendedStyle, 0u) << wanted.text;
        EXPECT_EQ(std::vector<int>({item->x, item->y, item->cx, item->cy}), wanted.place);
        EXPECT_EQ(item->id, wanted.id) << wanted.text;
        at += 9;
        // The class by its atom or by its name.
        std::string windowClass;
        if (at[0] == 0xFFFF) {
            windowClass = at[1] == 0x0080 ? "BUTTON" : at[1] == 0x0082 ? "STATIC" : "?";
            at += 2;
        } else {
            windowClass = text();
            for (char& c : windowClass)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(windowClass, wanted.windowClass) << wanted.text;
        EXPECT_EQ(text(), wanted.text);
        EXPECT_EQ(*at++, 0) << "creation data of " << wanted.text;
    }
}

// Save in the hosted window: its Save As dialog stands on the window's
// thread, driven as the real program's is; then the message that followed,
// read and dismissed, if one came.
class HostedSave : public HostedWindow {
  protected:
    std::vector<SeenBox> save(int kind, const std::string& path) {
        // The dialog leaves the process in the folder of the chosen file,
        // which TearDown removes; a later test's window hung when the
        // process stood in a folder that had gone.
        char directory[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof directory, directory);
        struct Back {
            const char* directory;
            ~Back() { SetCurrentDirectoryA(directory); }
        } back{directory};
        PostMessageA(window, WM_COMMAND, IDC_SAVE, 0);
        HWND dialog = nullptr;
        if (!within([&] {
                dialog = FindWindowA("#32770", "Save the Results");
                return dialog && IsWindowVisible(dialog) && saveTypes(dialog).size() == 5;
            })) {
            ADD_FAILURE() << "no dialog \"Save the Results\"";
            return {};
        }
        chooseSave(dialog, kind, path);
        if (!within([&] { return !IsWindow(dialog); })) {
            ADD_FAILURE() << "the Save As dialog did not close";
            return {};
        }
        // Handled once the window's thread waits for messages again: back in
        // the main dialog's loop, or in the loop of Save's message box.
        SendMessageA(window, WM_NULL, 0, 0);
        std::vector<SeenBox> seen;
        HWND box = findThreadWindow(hostThread, [&](HWND candidate) {
            return candidate != window && classOf(candidate) == "#32770";
        });
        if (box) {
            within([&] { return IsWindowVisible(box) != FALSE; });
            seen.push_back(read(box));
            SendMessageA(box, WM_COMMAND, IDOK, 0);
            within([&] { return !IsWindow(box); });
        }
        return seen;
    }
};

// The text buffer cannot be had: the message counts the bytes asked for, the
// file was opened first (so a new text is left empty, an append unchanged),
// and nothing stays allocated.
TEST_F(HostedSave, NoMemoryForTheTextIsTold) {
    const std::string typed = "typed into the result box";
    paste(IDC_RESULT, typed);
    const WindowState before = state();
    // Nothing is opened before the bytes are had: a file to be replaced or
    // appended to stays as it was, and no new one is made.
    struct Case {
        int kind;
        const char* name;
        bool existing;
    };
    const Case cases[] = {
        {1, "replaced.txt", true},
        {2, "appended.txt", true},
        {5, "new.txt", false},
    };
    for (const Case& failing : cases) {
        const fs::path file = folder / failing.name;
        if (failing.existing)
            writeFile(file, "earlier");
        // The box's letters, then their bytes.
        for (const unsigned long nth : {1ul, 2ul}) {
            if (failing.existing)
                writeFile(file, "earlier");
            failAllocation(nth);
            const auto seen = save(failing.kind, file.string());
            failAllocation(0);
            ASSERT_EQ(seen.size(), 1u) << failing.name;
            EXPECT_EQ(seen[0].caption, "Not enough memory!") << failing.name;
            EXPECT_EQ(seen[0].text, nth == 1 ? shortfall(2.0 * (typed.size() + 1))
                                             : shortfall(typed.size() + 1.0))
                << failing.name;
            EXPECT_EQ(seen[0].owner, window) << failing.name;
            EXPECT_EQ(seen[0].icon, SeenBox::Icon::error) << failing.name;
            EXPECT_EQ(fs::exists(file), failing.existing) << failing.name;
            if (failing.existing) {
                EXPECT_EQ(readFile(file), "earlier") << failing.name;
            }
            EXPECT_TRUE(state() == before) << failing.name << " changed the window";
            EXPECT_EQ(engineLiveBlocks(), liveBlocks) << failing.name;
        }
    }
    // And with memory, the text itself.
    EXPECT_TRUE(save(1, (folder / "replaced.txt").string()).empty());
    EXPECT_EQ(readFile(folder / "replaced.txt"), typed);
    EXPECT_EQ(engineLiveBlocks(), liveBlocks);
}

// A record that opens but fails to read partway through is not reported as
// appended: this process's own memory file opens and cannot be read. Nothing
// was read, so the chosen file is as it was: an existing one keeps its bytes,
// and none is made where none stood.
TEST_F(HostedSave, ARecordThatFailsToReadIsTold) {
    paste(IDC_RESULT, "typed");
    char unreadable[] = "Z:\\proc\\self\\mem";
    struct Restore {
        char* path;
        ~Restore() { tabScratchPath = path; }
    } restore{tabScratchPath};
    tabScratchPath = unreadable;
    std::FILE* opens = std::fopen(unreadable, "rb"); // so the failure is the read's
    ASSERT_NE(opens, nullptr);
    char byte;
    EXPECT_EQ(std::fread(&byte, 1, 1, opens), 0u);
    EXPECT_TRUE(std::ferror(opens));
    std::fclose(opens);
    for (const bool existing : {true, false}) {
        const fs::path file = folder / (existing ? "appended.txt" : "new.txt");
        if (existing)
            writeFile(file, "earlier");
        const auto seen = save(4, file.string());
        ASSERT_EQ(seen.size(), 1u) << file;
        EXPECT_EQ(seen[0].caption, "Error") << file;
        EXPECT_EQ(seen[0].text, "Failed to open the temp file!") << file;
        EXPECT_EQ(seen[0].owner, window) << file;
        EXPECT_EQ(seen[0].icon, SeenBox::Icon::error) << file;
        if (existing)
            EXPECT_EQ(readFile(file), "earlier");
        else
            EXPECT_FALSE(fs::exists(file)) << "an empty file was left behind";
    }
}

// The record of the test below, and the size it is cut to.
const char* cutRecordPath;
std::size_t cutRecordTo;

// A record that ends before the size it had when the save began was cut short
// while it was read (another program truncated it): the chosen file holds only
// part of it, and that is what is told. The record is cut short at the moment
// that the chosen file is opened: by then the save has the record's size.
TEST_F(HostedSave, ARecordCutShortWhileItIsAppendedIsTold) {
    paste(IDC_RESULT, "typed");
    std::string bytes;
    for (int i = 0; bytes.size() < 200000; ++i)
        bytes += std::to_string(i) + "\t";
    const fs::path recordFile = folder / "record.txt";
    std::string recordPath = recordFile.string();
    struct Restore {
        char* path;
        ~Restore() {
            tabScratchPath = path;
            watchFileOpens(nullptr);
        }
    } restore{tabScratchPath};
    tabScratchPath = recordPath.data();
    cutRecordPath = tabScratchPath;
    watchFileOpens([](const char*, const char* mode) {
        if (std::strcmp(mode, "ab") != 0)
            return;
        HANDLE record =
            CreateFileA(cutRecordPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        if (record == INVALID_HANDLE_VALUE)
            return;
        SetFilePointer(record, static_cast<LONG>(cutRecordTo), nullptr, FILE_BEGIN);
        SetEndOfFile(record);
        CloseHandle(record);
    });
    const std::size_t kept = 120000; // more than the save reads in one go
    cutRecordTo = kept;
    writeFile(recordFile, bytes);
    const fs::path file = folder / "appended.txt";
    writeFile(file, "earlier");
    const auto seen = save(4, file.string());
    EXPECT_EQ(fs::file_size(recordFile), kept) << "the record was not cut short";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Error");
    EXPECT_EQ(seen[0].text, "Failed to write the destination file!");
    EXPECT_EQ(seen[0].owner, window);
    EXPECT_EQ(seen[0].icon, SeenBox::Icon::error);
    EXPECT_TRUE(readFile(file) == "earlier\r\n" + bytes.substr(0, kept))
        << "not the existing bytes and the record's first";
}

// A record that fails to read after part of it has been appended: the file
// is now incomplete, and that is what is told. The record is a pipe that this
// test feeds with a part and then breaks off.
TEST_F(HostedSave, ARecordThatFailsToReadMidwayIsToldAsAnIncompleteFile) {
    paste(IDC_RESULT, "typed");
    char pipe[64];
    std::snprintf(pipe, sizeof pipe, "\\\\.\\pipe\\sorvane-record-%lu",
                  static_cast<unsigned long>(GetCurrentProcessId()));
    HANDLE server = CreateNamedPipeA(pipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                     65536, 65536, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const std::string part = "1\tthe first part of the record";
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        if (!ConnectNamedPipe(server, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        DWORD written = 0;
        WriteFile(server, part.data(), static_cast<DWORD>(part.size()), &written, nullptr);
        FlushFileBuffers(server); // returns once the reader has taken it all
        fed = true;
        DisconnectNamedPipe(server); // the reader's next read fails
    });
    struct Restore {
        char* path;
        ~Restore() { tabScratchPath = path; }
    } restore{tabScratchPath};
    tabScratchPath = pipe;
    const fs::path file = folder / "appended.txt";
    writeFile(file, "earlier");
    const auto seen = save(4, file.string());
    if (!fed) { // the pipe was never opened: a reader of its own lets the feeder end
        HANDLE reader = CreateFileA(pipe, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (reader != INVALID_HANDLE_VALUE)
            CloseHandle(reader);
    }
    feeder.join();
    CloseHandle(server);
    EXPECT_TRUE(fed) << "the record was not read";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Error");
    EXPECT_EQ(seen[0].text, "Failed to write the destination file!");
    EXPECT_EQ(seen[0].owner, window);
    EXPECT_EQ(seen[0].icon, SeenBox::Icon::error);
    EXPECT_EQ(readFile(file), "earlier\r\n" + part);
}

// The chosen file's last byte, read to know whether the record needs a line
// break before it, can't be had: told, and the file is as it was.
TEST_F(HostedSave, AFileWhoseEndCannotBeReadIsTold) {
    paste(IDC_SOURCE, "a=1&b=2");
    cook();
    const fs::path file = folder / "appended.txt";
    writeFile(file, "earlier");
    failFileOpen(3); // the record, the file for appending, then for reading
    const auto seen = save(4, file.string());
    failFileOpen(0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Error");
    EXPECT_EQ(seen[0].text, "Failed to read the destination file!");
    EXPECT_EQ(seen[0].owner, window);
    EXPECT_EQ(seen[0].icon, SeenBox::Icon::error);
    EXPECT_EQ(readFile(file), "earlier");
    EXPECT_TRUE(save(4, file.string()).empty());
    EXPECT_EQ(readFile(file), "earlier\r\n1\t2");
}

} // namespace
