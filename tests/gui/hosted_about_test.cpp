// The About box hosted in this test program, for what another process cannot
// reach: the fonts' LOGFONTA and whether they are gone after each opening, the
// template's places in dialog units, the environment of the homepage link, and
// an allocation made to fail.
#include "../../about/about.h"
#include "../../engine/memory.h"
#include "../../resources/resource.h"
#include "about_settings.h"
#include "driving.h"
#include "recorder_browser.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

[[maybe_unused]] ::testing::Environment* const recorder =
    ::testing::AddGlobalTestEnvironment(new RecorderAsBrowser);

const std::string shortcutBytes = "[InternetShortcut]\r\nURL=" SORVANE_HOMEPAGE_URL "\r\n\r\n";

// Sets an environment variable for getenv and for the kernel alike; null
// removes it.
void setVariable(const char* name, const char* value) {
    _putenv_s(name, value ? value : "");
    SetEnvironmentVariableA(name, value);
}

class HostedAbout : public SorvaneTest {
  protected:
    void SetUp() override {
        SorvaneTest::SetUp();
        for (const char* name : {"TMP", "TEMP"}) {
            const char* value = std::getenv(name);
            saved.push_back(value ? value : "");
        }
        setVariable("TMP", tmp.string().c_str());
        std::error_code ignored;
        fs::remove(recordFile(), ignored);
        liveBlocks = engineLiveBlocks();
    }

    void TearDown() override {
        failAllocation(0);
        close();
        setVariable("TMP", saved[0].empty() ? nullptr : saved[0].c_str());
        setVariable("TEMP", saved[1].empty() ? nullptr : saved[1].c_str());
        SorvaneTest::TearDown();
    }

    // Opens the box as "About..." does, on a thread of its own.
    void open() {
        box = nullptr;
        host = std::thread([this] {
            hostThread = GetCurrentThreadId();
            showAbout(nullptr);
        });
        ASSERT_TRUE(within([&] {
            return hostThread && (box = findThreadWindow(hostThread, [](HWND candidate) {
                                      return classOf(candidate) == "#32770" &&
                                             IsWindowVisible(candidate);
                                  })) != nullptr;
        })) << "the About box did not appear";
    }

    void close() {
        if (box && IsWindow(box))
            SendMessageA(box, WM_COMMAND, IDC_ABOUT_OK, 0);
        if (host.joinable())
            host.join();
        hostThread = 0;
    }

    HFONT fontOf(int id) const {
        return reinterpret_cast<HFONT>(SendDlgItemMessageA(box, id, WM_GETFONT, 0, 0));
    }

    // Clicks the link from a thread of its own and reads, and answers, the
    // message box that the click shows, if any.
    ShownBox clickAnswering() {
        std::atomic<bool> handled{false};
        std::thread sender([&] {
            SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_LINK, STN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, IDC_ABOUT_LINK)));
            handled = true;
        });
        ShownBox told;
        within([&] {
            HWND shown = findThreadWindow(hostThread, [this](HWND candidate) {
                return candidate != box && classOf(candidate) == "#32770" &&
                       IsWindowVisible(candidate);
            });
            if (shown && !told.window) {
                told = readBox(shown);
                SendMessageA(shown, WM_COMMAND, IDOK, 0);
            }
            return handled.load();
        });
        sender.join();
        return told;
    }

    std::thread host;
    std::atomic<DWORD> hostThread{0};
    HWND box = nullptr;
    std::vector<std::string> saved;
    long liveBlocks = 0;
};

TEST_F(HostedAbout, TheTitleIsBoldTheLinkUnderlinedAndTheRestInTheTemplateFont) {
    open();
    const LONG height = screenFontHeight(8);
    struct Expected {
        const char* what;
        int id;
        LONG weight;
        BYTE underline;
    };
    for (const Expected& font : {Expected{"title", IDC_ABOUT_TITLE, FW_BOLD, 0},
                                 Expected{"link", IDC_ABOUT_LINK, FW_DONTCARE, 1}}) {
        ASSERT_NE(fontOf(font.id), nullptr) << font.what;
        const LOGFONTA described = logfontOf(fontOf(font.id));
        EXPECT_STREQ(described.lfFaceName, "MS Sans Serif") << font.what;
        EXPECT_EQ(described.lfHeight, height) << font.what;
        EXPECT_EQ(described.lfWidth, 0) << font.what;
        EXPECT_EQ(described.lfEscapement | described.lfOrientation, 0) << font.what;
        EXPECT_EQ(described.lfWeight, font.weight) << font.what;
        EXPECT_EQ(described.lfUnderline, font.underline) << font.what;
        EXPECT_EQ(described.lfItalic | described.lfStrikeOut, 0) << font.what;
        EXPECT_EQ(described.lfCharSet, DEFAULT_CHARSET) << font.what;
        EXPECT_EQ(described.lfOutPrecision, OUT_DEFAULT_PRECIS) << font.what;
        EXPECT_EQ(described.lfClipPrecision, CLIP_DEFAULT_PRECIS) << font.what;
        EXPECT_EQ(described.lfQuality, DEFAULT_QUALITY) << font.what;
        EXPECT_EQ(described.lfPitchAndFamily, 0) << font.what;
    }
    EXPECT_NE(fontOf(IDC_ABOUT_TITLE), fontOf(IDC_ABOUT_LINK));
    const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0));
    EXPECT_STREQ(logfontOf(dialogFont).lfFaceName, "Helv");
    for (int id : {IDC_ABOUT_OK, IDC_ABOUT_CONTACT, IDC_ABOUT_COPYRIGHT, IDC_ABOUT_VISIT})
        EXPECT_EQ(fontOf(id), dialogFont) << "control " << id;

    // The address and its space fit the link's width, in the link's font.
    HWND link = GetDlgItem(box, IDC_ABOUT_LINK);
    const std::string text = textOf(link);
    HDC dc = GetDC(link);
    HGDIOBJ before = SelectObject(dc, fontOf(IDC_ABOUT_LINK));
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, before);
    ReleaseDC(link, dc);
    RECT client;
    GetClientRect(link, &client);
    EXPECT_LE(extent.cx, client.right) << "the link's text is cut: " << text;
}

TEST_F(HostedAbout, TheControlsStandWhereTheTemplatePutsThem) {
    open();
    auto inPixels = [&](RECT units) {
        MapDialogRect(box, &units);
        return units;
    };
    RECT client;
    GetClientRect(box, &client);
    const RECT size = inPixels({0, 0, 180, 118});
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    struct Place {
        int id, x, y, width, height;
    };
    const Place places[] = {
        {IDC_ABOUT_OK, 4, 98, 172, 14},         {IDC_ABOUT_ICON, 12, 10, 21, 20},
        {IDC_ABOUT_TITLE, 52, 12, 96, 12},      {IDC_ABOUT_CONTACT, 12, 44, 156, 36},
        {IDC_ABOUT_COPYRIGHT, 52, 24, 120, 18}, {IDC_ABOUT_VISIT, 12, 82, 72, 10},
        {IDC_ABOUT_LINK, 81, 82, 88, 12},
    };
    for (const Place& place : places) {
        if (place.id == IDC_ABOUT_ICON)
            continue; // an icon static takes the icon's size
        RECT at;
        GetWindowRect(GetDlgItem(box, place.id), &at);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&at), 2);
        // The dialog manager converts the place and the size each on its own.
        const RECT units = inPixels({place.x, place.y, place.width, place.height});
        const RECT expected = {units.left, units.top, units.left + units.right,
                               units.top + units.bottom};
        EXPECT_TRUE(EqualRect(&at, &expected))
            << "control " << place.id << " at " << at.left << "," << at.top << " " << at.right
            << "," << at.bottom << ", not " << expected.left << "," << expected.top << " "
            << expected.right << "," << expected.bottom;
    }
    RECT icon;
    GetWindowRect(GetDlgItem(box, IDC_ABOUT_ICON), &icon);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&icon), 2);
    const RECT iconPlace = inPixels({12, 10, 21, 20});
    EXPECT_EQ(icon.left, iconPlace.left);
    EXPECT_EQ(icon.top, iconPlace.top);
    EXPECT_EQ(icon.right - icon.left, 32) << "the icon's own size";
}

// Every opening makes its own fonts and deletes them when it closes; the
// button-face brush, a system one, survives being given back.
TEST_F(HostedAbout, FiftyOpeningsLeaveNoFontBehind) {
    for (int opening = 0; opening < 50; ++opening) {
        open();
        const HFONT title = fontOf(IDC_ABOUT_TITLE);
        const HFONT link = fontOf(IDC_ABOUT_LINK);
        ASSERT_EQ(GetObjectType(title), DWORD(OBJ_FONT)) << "opening " << opening;
        ASSERT_EQ(GetObjectType(link), DWORD(OBJ_FONT)) << "opening " << opening;
        close();
        ASSERT_EQ(GetObjectType(title), 0u) << "opening " << opening << " kept its title font";
        ASSERT_EQ(GetObjectType(link), 0u) << "opening " << opening << " kept its link font";
    }
    EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_BTNFACE)), DWORD(OBJ_BRUSH));
}

TEST_F(HostedAbout, NoMemoryForThePathIsToldWithoutOwnerAndTheBoxStays) {
    open();
    failAllocation(1);
    const ShownBox told = clickAnswering();
    failAllocation(0);
    ASSERT_NE(told.window, nullptr) << "no message";
    EXPECT_EQ(told.caption, "Out of memory!");
    EXPECT_EQ(told.text, "Not enough memory for a file path!");
    EXPECT_EQ(told.owner, nullptr);
    EXPECT_NE(told.icon, nullptr);
    EXPECT_TRUE(IsWindow(box)) << "the About box closed";
    EXPECT_FALSE(fs::exists(tmp / "~svurlhp.url"));
    EXPECT_TRUE(recordedStarts().empty());
    EXPECT_EQ(engineLiveBlocks(), liveBlocks);
}

// A shortcut that does not reach the disk whole is told, and the browser is
// not asked to open it.
TEST_F(HostedAbout, AShortcutThatCannotBeWrittenIsTold) {
    // The shortcut's name stands for the full device; the link is made and
    // removed on the Unix side, where it is a link and not the device.
    const std::string link = unixPathOf(tmp / "~svurlhp.url");
    ASSERT_EQ(runUnix("ln -s /dev/full '" + link + "'"), 0);
    open();
    const ShownBox told = clickAnswering();
    EXPECT_EQ(runUnix("rm -f '" + link + "'"), 0);
    ASSERT_NE(told.window, nullptr) << "no message";
    EXPECT_EQ(told.caption, "Cannot proceed!");
    EXPECT_EQ(told.text, "Failed to write a temporary file to perform the operation!");
    EXPECT_EQ(told.owner, nullptr);
    EXPECT_NE(told.icon, nullptr);
    EXPECT_TRUE(IsWindow(box)) << "the About box closed";
    EXPECT_TRUE(recordedStarts().empty()) << "the browser was asked all the same";
    EXPECT_EQ(engineLiveBlocks(), liveBlocks);
}

// Without TMP the shortcut goes where the TAB scratch file goes: the
// temporary-files folder; a folder too long for a path is told. A long TMP is
// taken whole.
TEST_F(HostedAbout, TheShortcutsFolderWithoutTmpOrWithALongOne) {
    const fs::path temp = folder / "temp";
    fs::create_directories(temp);
    fs::path deep = folder;
    while (deep.string().size() < 300)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    const std::string deepText = deep.string();
    struct Case {
        const char* what;
        const char* tmp; // null: unset
        std::string temp;
        fs::path written; // empty: "Cannot proceed!"
        bool opened;      // by the shell: not from a folder beyond the Windows path limit
    };
    const Case cases[] = {
        {"no TMP", nullptr, temp.string(), temp, true},
        {"an empty TMP", "", temp.string(), temp, true},
        {"no TMP, a temporary-files folder too long", nullptr, deepText, {}, false},
        {"a TMP longer than a Windows path", deepText.c_str(), temp.string(), deep, false},
    };
    open();
    for (const Case& test : cases) {
        setVariable("TMP", test.tmp);
        setVariable("TEMP", test.temp.c_str());
        fs::remove(recordFile());
        const ShownBox told = clickAnswering();
        if (test.written.empty()) {
            EXPECT_EQ(told.caption, "Cannot proceed!") << test.what;
            EXPECT_EQ(told.text, "Failed to open a temporary file to perform the operation!")
                << test.what;
            EXPECT_EQ(told.owner, nullptr) << test.what;
            EXPECT_TRUE(recordedStarts().empty()) << test.what;
        } else {
            EXPECT_EQ(told.window, nullptr) << test.what << ": " << told.caption;
            EXPECT_EQ(readFile(test.written / "~svurlhp.url"), shortcutBytes) << test.what;
            if (test.opened) {
                EXPECT_TRUE(within([] { return recordedStarts().size() == 1; })) << test.what;
            }
        }
        EXPECT_TRUE(IsWindow(box)) << test.what;
        EXPECT_EQ(engineLiveBlocks(), liveBlocks) << test.what;
    }
}

} // namespace

namespace {

// A TMP in any script holds the shortcut, and the shell is asked to open it
// there.
TEST_F(HostedAbout, TheShortcutGoesToATmpInAnyScript) {
    const std::wstring names[] = {foreignFolder, L"\u6771\u4eac", L"tmp-\U0001F600"};
    open();
    for (const std::wstring& name : names) {
        const fs::path foreign = folder / name;
        fs::create_directories(foreign);
        _wputenv_s(L"TMP", foreign.wstring().c_str());
        SetEnvironmentVariableW(L"TMP", foreign.wstring().c_str());
        fs::remove(recordFile());
        const ShownBox told = clickAnswering();
        EXPECT_EQ(told.window, nullptr)
            << utf8Of(name) << ": " << told.caption << ": " << told.text;
        EXPECT_EQ(readFile(foreign / "~svurlhp.url"), shortcutBytes) << utf8Of(name);
        EXPECT_TRUE(within([] { return recordedStarts().size() == 1; })) << utf8Of(name);
        EXPECT_TRUE(IsWindow(box)) << utf8Of(name);
        EXPECT_EQ(engineLiveBlocks(), liveBlocks) << utf8Of(name);
    }
}

} // namespace
