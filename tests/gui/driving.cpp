/*
 * Drives the program from outside, under Wine: starts it as a child process, finds its windows by
 * class and caption, feeds them text, clicks and synthetic keys, and reads back what they show. A
 * sent message returns only once the target's thread has handled it, so actions that open a modal
 * window are posted and their outcome awaited through within. The fixture gives each test a
 * scratch folder; start then records the main window, which the later steps act on. Functions
 * working with char go through the ANSI code page, so text beyond it needs the wide ones.
 */
#include "driving.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <sstream>

// Must be set before a Launch is made, as the command line is built from it.
std::string programPath;
std::string unixOutputFolder;

// Holds a zero byte between "ab" and "cd", so its length has to come from sizeof, less one for the
// terminator; measured as a C string it would end at "ab".
static const char multipartWithZero[] =
    "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b\r\n"
    "Content-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n\r\nab\0cd\r\n--b--\r\n";

// After the label come the file's bytes, the text the box should then hold, and the result
// expected from it. The zero byte case gives its length, 8, by hand: three bytes before the zero,
// the zero itself and four after it. Without that the string would stop at "a=1" and the case
// would test nothing.
const std::vector<LoadCase> loadedBytes = {
    {"CR LF", "a=1&\r\nb=2", "a=1&\r\nb=2", "a:  1\r\nb:  2\r\n"},
    {"a lone LF", "a=1&\nb=2", "a=1&\nb=2", "a:  1\r\nb:  2\r\n"},
    {"a Ctrl-Z", "a=1\x1a&b=2", "a=1\x1a&b=2", "a:  1\x1a\r\nb:  2\r\n"},
    {"a zero byte", std::string("a=1\0&b=2", 8), "a=1", "a:  1\r\n"},
    {"an empty file", "", "", ""},
    // A box's text ends at its first zero byte, so a multipart body whose file
    // holds one is cut short there.
    {"a multipart body with a zero byte in a file",
     std::string(multipartWithZero, sizeof multipartWithZero - 1),
     "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b\r\n"
     "Content-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n\r\nab",
     "a:  1\r\nf:  (file \"x.bin\", 2 bytes)\r\n(body cut short: no closing boundary)\r\n"},
};

// Tells Wine's X11 driver to keep windows away from the window manager and undecorated. If the key
// can't be opened, the settings stay as they were and nothing is reported.
void settleWineDisplay() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // The size of a REG_SZ value counts its terminator: "N" and the zero make 2.
    for (const char* name : {"Managed", "Decorated"})
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
    RegCloseKey(key);
}

// WM_GETTEXT takes a buffer size that counts the terminator but returns a length that doesn't: for
// "abc" the buffer is 4 and the result 3. The final size comes from that second answer, because
// WM_GETTEXTLENGTH may report more than the text really has.
std::string textOf(HWND control) {
    const LRESULT length = SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT got =
        SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// The first conversion only measures, the second fills. With an explicit length no terminator is
// counted. Empty text returns early because MultiByteToWideChar rejects a length of zero.
static std::wstring wideOf(const std::string& text) {
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

const std::wstring foreignFolder = L"\u0414\u043c\u0438\u0442\u0440\u0438\u0439"; // Дмитрий
// The emoji lies above U+FFFF, so in Windows' 16-bit wchar_t it takes two units, D83D and DE00;
// the other names need one unit for each letter.
const std::vector<ForeignName> foreignNames = {
    {"Cyrillic", L"\u0444\u043e\u0440\u043c\u0430.txt"},   // форма.txt
    {"CJK", L"\u6771\u4eac \u30d5\u30a9\u30fc\u30e0.txt"}, // 東京 フォーム.txt
    {"an emoji", L"form-\U0001F600.txt"},
};

// A failed call leaves the zeroed buffer, so the result is empty; a name longer than 63 characters
// is cut.
std::string classOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

namespace {

// Carries the predicate through the LPARAM of the enumeration and the match back out. It only
// refers to the predicate, which is enough because both enumerations finish before their caller
// returns.
struct Pick {
    const std::function<bool(HWND)>& pick;
    HWND found = nullptr;
};

// Returning FALSE ends the enumeration, so the first window that satisfies the predicate wins.
BOOL CALLBACK pickWindow(HWND candidate, LPARAM context) {
    auto* search = reinterpret_cast<Pick*>(context);
    if (!search->pick(candidate))
        return TRUE;
    search->found = candidate;
    return FALSE;
}

} // namespace

// EnumChildWindows descends into children of children as well, so the predicate sees every level.
// The result is null when nothing matches.
HWND findChild(HWND parent, const std::function<bool(HWND)>& pick) {
    Pick search{pick};
    EnumChildWindows(parent, pickWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Hidden windows are offered too, so a caller that needs a visible one has to test for it or wait.
HWND findThreadWindow(DWORD thread, const std::function<bool(HWND)>& pick) {
    Pick search{pick};
    EnumThreadWindows(thread, pickWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The focus and the active window of the thread of window.
static GUITHREADINFO threadInfoOf(HWND window) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    // On failure the handles come back null, so a comparison with a real window fails and the
    // caller keeps waiting.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return GUITHREADINFO{};
    return info;
}

HWND focusIn(HWND window) {
    return threadInfoOf(window).hwndFocus;
}

HWND activeIn(HWND window) {
    return threadInfoOf(window).hwndActive;
}

// Succeeds only when the control has the focus and its window is the active one. Each of the ten
// attempts waits up to 500 ms, so a false result can take about five seconds.
bool focusControl(HWND window, HWND control) {
    const DWORD own = GetCurrentThreadId();
    const DWORD theirs = GetWindowThreadProcessId(window, nullptr);
    // Now and then Wine gives the activation elsewhere a moment later (to
    // its desktop, or back to a window that has just closed a box): asked
    // again, as a user would click again, until it holds.
    for (int attempt = 0; attempt < 10; ++attempt) {
        SetForegroundWindow(window);
        // Another thread's focus is set from inside its input state.
        AttachThreadInput(own, theirs, TRUE);
        SetFocus(control);
        // Detached at once: while attached, the two threads share their focus and key state.
        AttachThreadInput(own, theirs, FALSE);
        if (within([&] { return focusIn(window) == control && activeIn(window) == window; }, 500))
            return true;
    }
    return false;
}

static INPUT keyInput(WORD key, WORD letter, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    // With KEYEVENTF_UNICODE the scan code field carries the UTF-16 unit and the key code must be
    // 0. A letter of 0 means an ordinary key, whose scan code is looked up.
    input.ki.wScan = letter ? letter : static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    return input;
}

static bool sendInputs(std::vector<INPUT>& inputs) {
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) ==
           inputs.size();
}

// Keys go down in the order given and come up in reverse: Ctrl, V becomes Ctrl down, V down, V up,
// Ctrl up. The input goes to whatever holds the keyboard focus, so focusControl has to succeed
// first. True means the events were queued, not that they were handled.
bool pressKeys(std::initializer_list<WORD> chord) {
    std::vector<INPUT> inputs;
    for (WORD key : chord)
        inputs.push_back(keyInput(key, 0, 0));
    for (auto key = std::rbegin(chord); key != std::rend(chord); ++key)
        inputs.push_back(keyInput(*key, 0, KEYEVENTF_KEYUP));
    return sendInputs(inputs);
}

// Sends UTF-16 units instead of keys, so the keyboard layout doesn't matter. A letter outside the
// 16-bit range goes as its two surrogates, four events in all.
bool typeLetters(const std::wstring& letters) {
    std::vector<INPUT> inputs;
    for (wchar_t letter : letters) {
        inputs.push_back(keyInput(0, letter, KEYEVENTF_UNICODE));
        inputs.push_back(keyInput(0, letter, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    return sendInputs(inputs);
}

Selection selectionOf(HWND box) {
    Selection selection;
    // The ends are fetched through the pointers because the message's return value has only 16
    // bits for each, too few beyond 65535.
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&selection.start),
                 reinterpret_cast<LPARAM>(&selection.end));
    return selection;
}

// "#32770" is the class of every standard dialog, message boxes included, so the caption has to
// tell the main window apart. A window not yet visible counts as absent, which lets start poll
// until it is shown.
HWND shownMainWindow() {
    HWND window = FindWindowA("#32770", "Sorvane");
    return window && IsWindowVisible(window) ? window : nullptr;
}

// Asks Wine's own kernel32 export, looked up once. The result is empty where that export doesn't
// exist or the path has no Unix name.
std::string unixPathOf(const fs::path& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    if (!toUnix)
        return {};
    char* name = toUnix(fs::absolute(path).wstring().c_str());
    if (!name)
        return {};
    std::string unixName = name;
    // The name was allocated on the process heap for the caller, so it is copied first and then
    // freed here.
    HeapFree(GetProcessHeap(), 0, name);
    return unixName;
}

// Binary mode keeps the bytes as given; text mode would write a lone LF as CR LF and spoil the
// line end cases.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that can't be opened reads as empty, the same as one without bytes.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// rfind with position 0 can match only at the start, so this is a prefix test. Subfolders aren't
// searched.
std::vector<std::string> scratchFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("~svtmp", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// The shell runs the command and writes its exit status to a marker file, which is polled here
// since there is no process handle to wait on. Returns -1 if the shell couldn't be started or no
// status arrived in time. The command is placed inside double quotes, so it must contain none;
// callers quote paths with single quotes.
int runUnix(const std::string& command) {
    static int serial = 0;
    // In the Wine prefix's own drive: Wine hands out the same small process
    // ids in every prefix, so a name in /tmp could meet a marker of another
    // build tree's tests running at the same time.
    const std::string name =
        "sorvane-gui-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    // One file under two names: the shell writes it by its Unix path, this process reads and
    // deletes it by its Windows path.
    const std::string marker = unixPathOf("C:\\") + "/" + name;
    const std::string windowsMarker = "C:\\" + name;
    // A marker left by an earlier process with the same id would otherwise be read as this
    // command's status.
    DeleteFileA(windowsMarker.c_str());
    std::string line = "/bin/sh -c \"(" + command + ") >/dev/null 2>&1; echo $? >" + marker + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // For a Unix program Wine gives no process handle and leaves whatever
    // stood on the stack as the thread handle (measured): closing that would
    // close a handle of this process's own, such as the folder of its named
    // objects, after which no mutex of the program could be opened here.
    if (process.hProcess) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    int status = -1;
    within([&] {
        std::FILE* file = std::fopen(windowsMarker.c_str(), "r");
        if (!file)
            return false;
        // The shell creates the marker before echo fills it, so a file without a number yet counts
        // as not ready and is read again.
        const bool read = std::fscanf(file, "%d", &status) == 1;
        std::fclose(file);
        return read;
    });
    DeleteFileA(windowsMarker.c_str());
    return status;
}

// Gives the icon as 32 by 32 pixels of 4 bytes, 4096 in all, so two icons can be compared byte by
// byte. Empty when there is no icon or it can't be read.
std::vector<unsigned char> pixelsOf(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return {};
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = 32;
    format.bmiHeader.biHeight = 32;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<unsigned char> pixels(32 * 32 * 4);
    HDC screen = GetDC(nullptr);
    // A monochrome icon has no colour bitmap, only a mask, which is read in its place.
    const int lines = GetDIBits(screen, info.hbmColor ? info.hbmColor : info.hbmMask, 0, 32,
                                pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // GetIconInfo hands out copies of both bitmaps, which the caller has to delete.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return lines ? pixels : std::vector<unsigned char>{};
}

ShownBox readBox(HWND window) {
    ShownBox box;
    box.window = window;
    box.caption = textOf(window);
    box.text = textOf(GetDlgItem(window, messageBoxText));
    box.owner = GetWindow(window, GW_OWNER);
    box.icon =
        reinterpret_cast<HICON>(SendDlgItemMessageA(window, messageBoxIcon, STM_GETICON, 0, 0));
    return box;
}

// Waits first for the box to exist, then for it to be visible, and only then reads it. If none
// appears the result has a null window, which callers test.
ShownBox findBox(const char* caption, int milliseconds) {
    HWND window = nullptr;
    if (!within([&] { return (window = FindWindowA("#32770", caption)) != nullptr; }, milliseconds))
        return {};
    within([&] { return IsWindowVisible(window) != FALSE; });
    return readBox(window);
}

// The texts are read before OK is sent, as they go with the window; afterwards the returned handle
// no longer names a live window. Waiting for the box to vanish keeps a later findBox with the same
// caption from finding this one again.
ShownBox dismissBox(const char* caption) {
    ShownBox box = findBox(caption);
    if (box.window) {
        SendMessageA(box.window, WM_COMMAND, IDOK, 0);
        within([&] { return !IsWindow(box.window); });
    }
    return box;
}

// The window is created on the thread that pumps its messages, since they are delivered only
// there. ready is set after threadId and window, so once it is seen both can be used; it is set
// even if the creation failed and window is null.
OtherWindow::OtherWindow() {
    thread = std::thread([this] {
        threadId = GetCurrentThreadId();
        HWND made = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                    nullptr, nullptr, nullptr, nullptr);
        window = made;
        ready = true;
        MSG message;
        while (!done && GetMessageA(&message, nullptr, 0, 0))
            DispatchMessageA(&message);
        // DestroyWindow works only on the thread that created the window, so this can't be left to
        // the destructor.
        if (made)
            DestroyWindow(made);
    });
    within([&] { return ready.load(); });
}

OtherWindow::~OtherWindow() {
    // Set before the message is posted: the other way round, the loop could wake, still see done
    // as false and go back to sleep in GetMessageA.
    done = true;
    PostThreadMessageA(threadId, WM_NULL, 0, 0); // wakes its GetMessageA
    thread.join();
}

Launch::Launch(const std::string& arguments, const fs::path& folder, const fs::path& tmp)
    : Launch(wideOf(arguments), folder, tmp) {}

Launch::Launch(const std::wstring& arguments, const fs::path& folder, const fs::path& tmp) {
    std::wstring commandLine =
        L"\"" + wideOf(programPath) + L"\"" + (arguments.empty() ? L"" : L" ") + arguments;
    // The environment block: this process's own, with TMP replaced. Wine's
    // prefix would override a TMP set on the Unix side.
    std::wstring environment;
    wchar_t* own = GetEnvironmentStringsW();
    // The block is a run of zero-terminated strings closed by an empty one, so each step skips a
    // string and its zero. The names compare without case, and the "=" in the four letters keeps a
    // variable such as TMPDIR from being dropped.
    for (const wchar_t* at = own; *at; at += std::wcslen(at) + 1)
        if (_wcsnicmp(at, L"TMP=", 4) != 0)
            environment.append(at, std::wcslen(at) + 1);
    FreeEnvironmentStringsW(own);
    environment += L"TMP=" + tmp.wstring();
    // The first zero ends the TMP entry, the second ends the whole block.
    environment += L'\0';
    environment += L'\0';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    // CREATE_UNICODE_ENVIRONMENT is needed because the block is made of wide letters.
    started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                             // Without a console of its own: one shared with this test
                             // makes Wine end the dialog as soon as it stands.
                             DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                             folder.wstring().c_str(), &startup, &process);
}

// A program still running is ended with code 99 and given up to five seconds to go, so that it no
// longer holds files in the test's folder when that is removed.
Launch::~Launch() {
    if (!started)
        return;
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

// Returns -1 if the program still runs after the wait; a time of 0 only looks. An exit code of
// 0xFFFFFFFF would also read as -1, as long has 32 bits on Windows.
long Launch::exitCode(int milliseconds) const {
    if (WaitForSingleObject(process.hProcess, milliseconds) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<long>(code);
}

void SorvaneTest::SetUp() {
    static int serial = 0;
    // Taken once: a hosted window's tests point TMP at a folder of their own.
    static const fs::path base = fs::temp_directory_path();
    // Wine gives out small process ids again and again; the clock tells runs apart.
    folder = base / ("sorvane-gui-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(GetTickCount64()) + "-" + std::to_string(++serial));
    // Lies inside folder, so creating it makes both and removing folder takes both away.
    tmp = folder / "tmp";
    fs::create_directories(tmp);
}

void SorvaneTest::TearDown() {
    std::error_code failed;
    fs::remove_all(folder, failed);
    if (failed) // paths longer than MAX_PATH: the Unix side removes them
        runUnix("rm -rf '" + unixPathOf(folder) + "'");
}

// A failed ASSERT leaves only this function, not the test that called it, so the caller has to
// check before using window.
void SorvaneTest::start(Launch& launch) {
    ASSERT_TRUE(launch.started) << "sorvane.exe did not start: " << programPath;
    ASSERT_TRUE(within([&] { return (window = shownMainWindow()) != nullptr; }))
        << "no window \"Sorvane\" of class #32770 appeared; the program "
        << (launch.exitCode(0) == -1 ? std::string("still runs")
                                     : "ended with " + std::to_string(launch.exitCode(0)));
}

// The window normally gets the activation back by itself when its box closes; it is forced only if
// that hasn't happened within a second.
void SorvaneTest::activateAfterBox() const {
    if (!within([&] { return threadInfoOf(window).hwndActive == window; }, 1000))
        SetForegroundWindow(window);
}

// Replaces the selection, or inserts at the caret when nothing is selected. TRUE makes the change
// one the box can undo.
void SorvaneTest::paste(int id, const std::string& text) {
    SendMessageA(control(id), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void SorvaneTest::replace(int id, const std::string& text) {
    // From 0 to -1 selects the whole text, so the paste that follows replaces all of it.
    SendMessageA(control(id), EM_SETSEL, 0, -1);
    paste(id, text);
}

// Returns only when the button's handler has finished. For a button that opens a modal window that
// means not before it closes, so saveResultsAs posts its click instead.
void SorvaneTest::click(int id) {
    SendMessageA(control(id), BM_CLICK, 0, 0);
}

void SorvaneTest::exitWith(Launch& launch, long code) {
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(launch.exitCode(), code) << "the exit code of sorvane.exe";
}

// The text of item of the type list, asked for in the W form, which Wine
// carries across processes whole.
static std::string saveTypeAt(HWND list, LRESULT item) {
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, item, 0);
    if (length < 0)
        return {};
    // CB_GETLBTEXT is told no buffer size, so the buffer must already hold the text and its
    // terminator.
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(wide.data()));
    wide.resize(static_cast<std::size_t>(length));
    return std::string(wide.begin(), wide.end()); // the descriptions are ASCII
}

std::vector<std::string> saveTypes(HWND dialog) {
    HWND list = GetDlgItem(dialog, saveTypeList);
    std::vector<std::string> types;
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item)
        types.push_back(saveTypeAt(list, item));
    return types;
}

std::string selectedSaveType(HWND dialog) {
    HWND list = GetDlgItem(dialog, saveTypeList);
    const LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers -1 when nothing is selected, which gives an empty string.
    return item < 0 ? std::string() : saveTypeAt(list, item);
}

std::string saveName(HWND dialog) {
    return textOf(GetDlgItem(dialog, saveNameField));
}

// kind counts from 1 and the list from 0, so kind 3 selects item 2.
void fillSave(HWND dialog, int kind, const std::string& name) {
    HWND list = GetDlgItem(dialog, saveTypeList);
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(kind - 1), 0);
    // CB_SETCURSEL sends no notification, so the dialog is told of the choice by hand. The name is
    // written after that, so nothing the dialog does in response can overwrite it.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(saveTypeList, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(list));
    SendMessageA(GetDlgItem(dialog, saveNameField), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(name.c_str()));
}

// Lets the other form choose the type with an empty name, then sets the name in the W form, which
// keeps letters outside the code page.
void fillSave(HWND dialog, int kind, const std::wstring& name) {
    fillSave(dialog, kind, std::string());
    SendMessageW(GetDlgItem(dialog, saveNameField), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(name.c_str()));
}

// Posted, because the dialog may answer with a modal question, and a sent message would block
// until someone had dismissed it.
void pressSave(HWND dialog) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void chooseSave(HWND dialog, int kind, const std::string& name) {
    fillSave(dialog, kind, name);
    pressSave(dialog);
}

void chooseSave(HWND dialog, int kind, const std::wstring& name) {
    fillSave(dialog, kind, name);
    pressSave(dialog);
}

LOGFONTA logfontOf(HFONT font) {
    LOGFONTA described{};
    EXPECT_EQ(GetObjectA(font, sizeof described, &described), int(sizeof described));
    return described;
}

LONG screenFontHeight(int points) {
    HDC screen = GetDC(nullptr);
    // A point is 1/72 inch: 10 points at 96 dots per inch give 13.3, rounded to 13, and so -13.
    // The minus sign asks for the height of the characters, not of the whole cell.
    const LONG height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return height;
}

// The wide counterpart of textOf, for text whose letters the ANSI code page lacks.
std::wstring lettersOf(HWND control) {
    const LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got =
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

void setLetters(HWND control, const std::wstring& letters) {
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(letters.c_str()));
}

bool putOnClipboard(const std::wstring& letters) {
    // Only one window or task can have the clipboard open at a time, so opening it is tried again
    // for up to three seconds.
    if (!within([] { return OpenClipboard(nullptr) != FALSE; }, 3000))
        return false;
    EmptyClipboard();
    const std::size_t size = (letters.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    bool put = false;
    if (block) {
        std::memcpy(GlobalLock(block), letters.c_str(), size);
        GlobalUnlock(block);
        // Once this succeeds the block belongs to the system and must not be freed; after a
        // failure it is still this function's to free.
        put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        if (!put)
            GlobalFree(block);
    }
    CloseClipboard();
    return put;
}

bool pasteLetters(HWND box, const std::wstring& letters) {
    if (!putOnClipboard(letters))
        return false;
    SendMessageW(box, WM_PASTE, 0, 0);
    return true;
}

static INPUT keyInput(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, 0)); // MAPVK_VK_TO_VSC
    // These keys share scan codes with the numeric keypad; the extended flag tells the two apart.
    const bool extended = key == VK_INSERT || key == VK_DELETE || key == VK_HOME || key == VK_END ||
                          key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_RIGHT ||
                          key == VK_UP || key == VK_DOWN;
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
}

bool giveKeyboard(HWND window, HWND control) {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // Nothing is touched if the control already has the keyboard. Unlike focusControl, this checks
    // the foreground window of the whole desktop and makes a single attempt, then waits up to
    // three seconds.
    if (focusIn(window) != control || GetForegroundWindow() != window) {
        AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
        SetForegroundWindow(window);
        SetFocus(control);
        AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    }
    return within([&] { return focusIn(window) == control && GetForegroundWindow() == window; },
                  3000);
}

void sendKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys)
        inputs.push_back(keyInput(key, false));
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        inputs.push_back(keyInput(*key, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// No key is sent unless the control really has the keyboard, since it would land in some other
// window. True means only that the keys were sent; their effect may come later and has to be
// awaited.
bool pressKeys(HWND window, HWND control, std::initializer_list<WORD> keys) {
    if (!giveKeyboard(window, control))
        return false;
    sendKeys(keys);
    return true;
}

void rightClickAt(POINT at) {
    // The button events carry no position and act where the cursor is, so it is moved first, in
    // screen coordinates.
    SetCursorPos(at.x, at.y);
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// "#32768" is the system's class for menus. A popup belongs to the thread that opened it, so
// looking through that thread's windows is enough.
HWND shownMenuOf(HWND window) {
    return findThreadWindow(GetWindowThreadProcessId(window, nullptr), [](HWND candidate) {
        return classOf(candidate) == "#32768" && IsWindowVisible(candidate);
    });
}

// The code page decides how bytes group into letters: C3 A9 is the single letter é in UTF-8, but
// two letters in a single-byte code page such as 1252.
static std::wstring lettersIn(UINT codePage, const std::string& bytes) {
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    std::wstring letters(
        static_cast<std::size_t>(MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, letters.data(),
                        static_cast<int>(letters.size()));
    return letters;
}

std::wstring utf8Letters(const std::string& bytes) {
    return lettersIn(CP_UTF8, bytes);
}

std::wstring codePageLetters(const std::string& bytes) {
    return lettersIn(CP_ACP, bytes);
}

std::string utf8Of(const std::wstring& letters) {
    if (letters.empty())
        return {};
    const int size = static_cast<int>(letters.size());
    // The sizes differ between the two forms, é being one unit here and two bytes in UTF-8, so the
    // result is measured first. The last two arguments must be null for CP_UTF8, or the call
    // fails.
    std::string bytes(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, letters.data(), size,
                                                                   nullptr, 0, nullptr, nullptr)),
                      '\0');
    WideCharToMultiByte(CP_UTF8, 0, letters.data(), size, bytes.data(),
                        static_cast<int>(bytes.size()), nullptr, nullptr);
    return bytes;
}

// Crops the picture of the whole screen to the window's frame, so anything covering the window is
// in it too. A frame from 100,50 to 500,350 becomes 400x300+100+50.
bool takeScreenshot(HWND window, const std::string& unixPng) {
    RECT frame;
    GetWindowRect(window, &frame);
    return runUnix("import -window root -crop " + std::to_string(frame.right - frame.left) + "x" +
                   std::to_string(frame.bottom - frame.top) + "+" + std::to_string(frame.left) +
                   "+" + std::to_string(frame.top) + " +repage '" + unixPng + "'") == 0;
}

// options goes into the command unquoted, so it can hold several. A failing tool is recorded as a
// test failure, but whatever it printed is still returned.
std::string cookedByTool(const fs::path& file, const std::string& options) {
    const char* tool = std::getenv("SORVANE_COOK");
    if (!tool) {
        ADD_FAILURE() << "SORVANE_COOK does not name sorvane-cook";
        return {};
    }
    // Run from the Unix side, as a user runs it, its output a plain Unix file:
    // a console program started from here under Wine got no usable output.
    const fs::path printed = file.string() + ".cooked";
    const std::string command = "wine '" + std::string(tool) + "' --crlf " + options + " '" +
                                fs::absolute(file).string() + "' >'" + unixPathOf(printed) + "'";
    EXPECT_EQ(runUnix(command), 0) << command;
    return readFile(printed);
}

ShownBox saveResultsAs(HWND window, int kind, const std::string& name) {
    // The click is posted because the dialog it opens is modal: a sent click would not return
    // until the dialog had closed.
    PostMessageA(GetDlgItem(window, IDC_SAVE), BM_CLICK, 0, 0);
    const ShownBox dialog = findBox("Save the Results");
    if (!dialog.window) {
        ADD_FAILURE() << "no dialog \"Save the Results\"";
        return {};
    }
    // The dialog fills its controls once it stands.
    within([&] { return saveTypes(dialog.window).size() == 5; });
    chooseSave(dialog.window, kind, name);
    return boxAfterSaveDialog(window, dialog.window);
}

// Returns the box that followed the save, already dismissed with OK, or an empty ShownBox if there
// was none.
ShownBox boxAfterSaveDialog(HWND window, HWND dialog) {
    if (!within([&] { return !IsWindow(dialog); })) {
        ADD_FAILURE() << "the Save As dialog did not close";
        return {};
    }
    // Handled once the window's thread waits for messages again: in the main
    // dialog's loop, or in the loop of a box that stands by then.
    DWORD_PTR ignored;
    // This message is answered only when the window's thread gets back to a message loop, by which
    // time the save is over and its box, if any, exists. One look for the box is then enough.
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored);
    // Any dialog of that thread other than the main window is taken for the box, whatever its
    // caption.
    HWND box = findThreadWindow(GetWindowThreadProcessId(window, nullptr), [&](HWND candidate) {
        return candidate != window && classOf(candidate) == "#32770";
    });
    if (!box)
        return {};
    within([&] { return IsWindowVisible(box) != FALSE; });
    const ShownBox shown = readBox(box);
    SendMessageA(box, WM_COMMAND, IDOK, 0);
    within([&] { return !IsWindow(box); });
    return shown;
}
