// What the GUI tests share: starting sorvane.exe, waiting for its windows,
// reading them across the process boundary, answering its message boxes and
// giving it real keys and clicks through the X server.
#pragma once

#include <windows.h>

#include "../../resources/resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// Set from the command line: the program under test and a Unix folder of the
// build tree where the tests leave what is worth keeping (the screenshot).
extern std::string programPath;
extern std::string unixOutputFolder;

// The virtual display has no window manager: Wine is told not to wait for
// one and to draw the windows' frames and captions, close box included, itself.
// Takes effect for the processes started afterwards.
void settleWineDisplay();

// Polls what until it holds, for at most the given time; never a bare sleep.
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
std::string textOf(HWND control);
// Names outside the code page, as users have them: a folder and files in
// Cyrillic, in CJK and with an emoji (a character of two UTF-16 units).
struct ForeignName {
    const char* what;
    std::wstring name;
};
extern const std::wstring foreignFolder;
extern const std::vector<ForeignName> foreignNames;

std::string classOf(HWND window);

// A control's text as the letters it holds, asked for in the W form, which
// Wine carries across processes whole; and set so.
std::wstring lettersOf(HWND control);
void setLetters(HWND control, const std::wstring& letters);

// Puts letters on the clipboard as CF_UNICODETEXT, as a copy in another
// program does. False when the clipboard could not be had.
bool putOnClipboard(const std::wstring& letters);

// What Ctrl+V does with Unicode text on the clipboard: pasted at the box's
// selection. False when the clipboard could not be had.
bool pasteLetters(HWND box, const std::wstring& letters);

// Gives control, in window's thread, the keyboard, with window the active
// window. False when it did not get it.
bool giveKeyboard(HWND window, HWND control);

// Real keys, as a user presses them, through SendInput to whatever has the
// keyboard: each key pressed in turn, then all let go in the reverse order
// ({VK_CONTROL, 'V'} is Ctrl+V).
void sendKeys(std::initializer_list<WORD> keys);

// giveKeyboard, then sendKeys. False when control did not get the keyboard.
bool pressKeys(HWND window, HWND control, std::initializer_list<WORD> keys);

// A click of the right mouse button at a point of the screen, through
// SendInput, as a user's: a box then opens its context menu.
void rightClickAt(POINT at);

// The popup menu that a thread shows, or null.
HWND shownMenuOf(HWND window);

// Bytes read as UTF-8 or as the ANSI code page, and letters as UTF-8.
std::wstring utf8Letters(const std::string& bytes);
std::wstring codePageLetters(const std::string& bytes);
std::string utf8Of(const std::wstring& letters);

// What sorvane-cook --crlf prints for file, with options (such as
// "--inside") besides: the Windows build's tool, which the environment's
// SORVANE_COOK names by its Unix path.
std::string cookedByTool(const fs::path& file, const std::string& options = "");

// The first window below parent, at any depth, for which pick holds, or null.
HWND findChild(HWND parent, const std::function<bool(HWND)>& pick);

// The first top-level window of a thread for which pick holds, or null.
HWND findThreadWindow(DWORD thread, const std::function<bool(HWND)>& pick);

// The window that has the keyboard focus in the thread of window.
HWND focusIn(HWND window);

// Makes window the foreground window and control the focus in it, as a
// user's click would, and waits until it is.
bool focusControl(HWND window, HWND control);

// Real keys, as the keyboard gives them (SendInput), to whatever has the
// focus in the foreground window: a chord is pressed in order and released
// in reverse ({VK_CONTROL, 'F'}); letters are typed as Unicode input.
bool pressKeys(std::initializer_list<WORD> chord);
bool typeLetters(const std::wstring& letters);

// A box's selection in full, however far into the text it stands.
struct Selection {
    DWORD start = 0, end = 0;
    bool operator==(const Selection&) const = default;
};
Selection selectionOf(HWND box);

// The active window of the thread of window: where its keys go.
HWND activeIn(HWND window);

// Sorvane's main window once it is shown, or null. FindWindowA sees the
// dialog before its initialisation has run; it is shown once that is over.
HWND shownMainWindow();

// The controls of a message box that the tests read: its text, and the static
// control that shows its icon. The common dialogs' own ids are in <dlgs.h>.
constexpr int messageBoxText = 0xFFFF;
constexpr int messageBoxIcon = 0x0440; // stc1

// The Unix path of a file or folder that this program names.
std::string unixPathOf(const fs::path& path);

void writeFile(const fs::path& path, const std::string& bytes);
std::string readFile(const fs::path& path);

// The names in folder that begin with "~svtmp", the scratch files of a cook.
std::vector<std::string> scratchFiles(const fs::path& folder);

// Runs a Unix command line with /bin/sh and waits for it to end; Wine starts
// Unix programs but gives no handle to wait on, so the end is a marker file.
// Returns the command's exit status, or -1 when it did not end in time.
int runUnix(const std::string& command);

// Takes a screenshot of window as the screen shows it into the PNG file of
// this Unix path (kept for people to look at); false when none was made.
bool takeScreenshot(HWND window, const std::string& unixPng);

// A message box or common dialog found by its caption.
struct ShownBox {
    HWND window = nullptr;
    std::string caption;
    std::string text; // of the message box's text control
    HWND owner = nullptr;
    HICON icon = nullptr; // set only when an icon stands beside the text
};

// The pixels of an icon as 32 by 32, to tell one icon from another; empty when
// it has none.
std::vector<unsigned char> pixelsOf(HICON icon);

// What a message box standing on the screen shows.
ShownBox readBox(HWND box);

// Waits for a top-level dialog with this caption; window is null when none came.
ShownBox findBox(const char* caption, int milliseconds = 10000);

// findBox, then OK.
ShownBox dismissBox(const char* caption);

// Files as every loader must take them: bytes as they are stored, no line end
// or end-of-file translation; the box, and so the cook, takes the text up to
// its first zero byte.
struct LoadCase {
    const char* what;
    std::string file, source, result;
};
extern const std::vector<LoadCase> loadedBytes;

struct Launch {
    PROCESS_INFORMATION process{};
    bool started = false;

    // Starts sorvane.exe with the argument tail, in folder, with TMP set to tmp.
    Launch(const std::string& arguments, const fs::path& folder, const fs::path& tmp);
    // The same with the tail in UTF-16: the wide command line and environment
    // carry names in any script.
    Launch(const std::wstring& arguments, const fs::path& folder, const fs::path& tmp);
    ~Launch();
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    // The exit code once the process has ended, or -1 when it runs on.
    long exitCode(int milliseconds = 10000) const;
};

// A plain top-level window of this program's, on a thread of its own that
// handles its messages, to stand in front of Sorvane's or behind it.
class OtherWindow {
  public:
    OtherWindow();
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    HWND handle() const { return window; }

  private:
    std::thread thread;
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> done{false};
    std::atomic<DWORD> threadId{0};
    std::atomic<bool> ready{false}; // the window is made, or could not be
};

// Each test gets a working folder of its own with a TMP folder inside it.
class SorvaneTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    HWND control(int id) const { return GetDlgItem(window, id); }
    bool enabled(int id) const { return IsWindowEnabled(control(id)) != FALSE; }
    std::string text(int id) const { return textOf(control(id)); }
    // Whether the focus stands, or comes within a few seconds, on control id:
    // after a message box Wine gives the window its activation back a moment
    // later, and the focus returns with it.
    bool focusOn(int id) const {
        return within([&] { return focusIn(window) == control(id); }, 3000);
    }
    // Now and then Wine hands the activation to its desktop, not back to the
    // main window, once a message box has gone; the user would click the
    // window again, and so does this, after waiting a moment for the usual way.
    void activateAfterBox() const;

    // The window's state, to show that a failure changed nothing.
    struct WindowState {
        std::string source, result;
        bool cook, save, print;
        bool operator==(const WindowState&) const = default;
    };
    WindowState state() const {
        return {text(IDC_SOURCE), text(IDC_RESULT), enabled(IDC_COOK), enabled(IDC_SAVE),
                enabled(IDC_PRINT)};
    }
    // A state with something in both boxes and the buttons set by an edit.
    WindowState prepared() {
        paste(IDC_SOURCE, "kept=1");
        paste(IDC_RESULT, "kept by hand");
        return state();
    }

    // Starts the program and waits until its window stands initialised.
    void start(Launch& launch);
    void paste(int id, const std::string& text);
    // Replaces the whole text of a box as a user's select-all and paste does.
    void replace(int id, const std::string& text);
    void click(int id);
    // Exit, and the exit code of a first instance.
    void exitWith(Launch& launch, long code = 1);

    fs::path folder, tmp;
    HWND window = nullptr;
};

// Wine 8's Save As dialog, as Sorvane's Save opens it, driven with messages.
// Measured facts:
// - The file-type list is combo box 0x470 (cmb1). CB_SETCURSEL alone changes
//   nothing that the dialog returns: the dialog must then be sent
//   WM_COMMAND(MAKEWPARAM(0x470, CBN_SELENDOK), combo); with only
//   CBN_SELCHANGE, kinds 3 and 4 came back as kind 1. Its item texts are read
//   from another process with SendMessageW(CB_GETLBTEXT); the A form gives
//   only their first character.
// - The name field is 0x47c (cmb13), a ComboBoxEx32 (there is no edt1,
//   0x480): WM_SETTEXT and WM_GETTEXT on it. A full path typed there comes
//   back as typed, also one into a folder that does not exist.
// - Save is pressed with a posted WM_COMMAND(MAKEWPARAM(IDOK, BN_CLICKED),
//   button); the button reads "&Save".
// - The default extension ".txt" is added for the *.TXT and the *.* filters
//   alike, even when a file of the bare name exists: Z:\dev\full comes back as
//   Z:\dev\full.txt. A full disk is reached through a symbolic link named
//   something.txt that points at /dev/full.
// - A name of more than 260 characters makes the dialog's own code crash the
//   program (a page fault inside the dialog): long paths are tried with 250.
// - A message box of the program is a top-level "#32770" of its process: text
//   in control 0xFFFF, icon in static 0x440, OK button id 1.
constexpr int saveTypeList = 0x470;  // cmb1
constexpr int saveNameField = 0x47c; // cmb13

// The descriptions of the dialog's file types, in their order, and the one
// that stands selected.
std::vector<std::string> saveTypes(HWND dialog);
std::string selectedSaveType(HWND dialog);
std::string saveName(HWND dialog);

// Selects the file type of this 1-based index and types name.
void fillSave(HWND dialog, int kind, const std::string& name);
void fillSave(HWND dialog, int kind, const std::wstring& name);
void pressSave(HWND dialog);
// Both: fills the dialog in and presses Save.
void chooseSave(HWND dialog, int kind, const std::string& name);
void chooseSave(HWND dialog, int kind, const std::wstring& name);

// Clicks Save of the main window, chooses file type kind and name in the Save
// As dialog and presses its Save; then the message box Save shows, read and
// answered, or none (window null). Fails the test when no dialog came.
ShownBox saveResultsAs(HWND window, int kind, const std::string& name);

// Once a Save As dialog over window has gone: the message box that Save then
// shows, read and answered, or none (window null).
ShownBox boxAfterSaveDialog(HWND window, HWND dialog);

// The description of a font of this process; another process's fonts cannot
// be read.
LOGFONTA logfontOf(HFONT font);

// The lfHeight of a font of so many points on the screen, as a dialog
// template's FONT makes it.
LONG screenFontHeight(int points);
