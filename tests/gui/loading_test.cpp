// Loading source text: from the command line, from a second launch and from
// the Open dialog. Every load puts the file's bytes into the source box as
// they are and cooks them at once; every failure is told and changes nothing.
#include "../../resources/resource.h"
#include "driving.h"

#include <dlgs.h>

#include <iterator>

namespace {

class Loading : public SorvaneTest {
  protected:
    // Asks for the Open dialog; posted, since the dialog is modal.
    ShownBox openDialog() {
        PostMessageA(window, WM_COMMAND, IDC_OPEN, 0);
        return findBox("Open a File For Cooking");
    }

    // Types a name into the Open dialog's file-name field and presses Open.
    static void choose(HWND dialog, const std::string& name) {
        HWND edit = findChild(dialog, [](HWND child) {
            return GetDlgCtrlID(child) == cmb13 && classOf(child) == "Edit";
        });
        ASSERT_NE(edit, nullptr) << "the Open dialog has no file-name field";
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    }
};

TEST_F(Loading, ASecondLaunchLoadsTheBytesAsTheyAre) {
    Launch first("", folder, tmp);
    start(first);
    for (const LoadCase& bytes : loadedBytes) {
        writeFile(folder / "form.txt", bytes.file);
        paste(IDC_RESULT, "stale");
        Launch second("form.txt", folder, tmp);
        EXPECT_EQ(second.exitCode(), 0) << bytes.what;
        // The second launch ends once its path is taken; the cook follows.
        within([&] {
            return text(IDC_SOURCE) == bytes.source && text(IDC_RESULT) == bytes.result &&
                   !enabled(IDC_COOK) && enabled(IDC_PRINT);
        });
        EXPECT_EQ(text(IDC_SOURCE), bytes.source) << bytes.what;
        EXPECT_EQ(text(IDC_RESULT), bytes.result) << bytes.what;
        EXPECT_FALSE(enabled(IDC_COOK)) << bytes.what << ": Cook after the cook";
        EXPECT_TRUE(enabled(IDC_SAVE) && enabled(IDC_PRINT)) << bytes.what;
        EXPECT_TRUE(focusOn(IDC_RESULT)) << bytes.what << ": the focus";
    }
    exitWith(first);
}

TEST_F(Loading, TheOpenDialogLoadsTheChosenFileAndCancelDoesNothing) {
    Launch launch("", folder, tmp);
    start(launch);
    const WindowState before = prepared();
    ShownBox dialog = openDialog();
    ASSERT_NE(dialog.window, nullptr) << "no dialog \"Open a File For Cooking\"";
    EXPECT_EQ(dialog.owner, window) << "the main window owns the Open dialog";
    SendMessageA(dialog.window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(within([&] { return !IsWindow(dialog.window); }));
    EXPECT_TRUE(state() == before) << "a cancelled Open dialog changed the window";
    EXPECT_EQ(FindWindowA("#32770", "An error has occured"), nullptr);

    for (const LoadCase& bytes : loadedBytes) {
        const fs::path file = folder / "chosen.txt";
        writeFile(file, bytes.file);
        replace(IDC_RESULT, "stale");
        dialog = openDialog();
        ASSERT_NE(dialog.window, nullptr) << bytes.what;
        ASSERT_NO_FATAL_FAILURE(choose(dialog.window, file.string()));
        EXPECT_TRUE(within([&] {
            return !IsWindow(dialog.window) && text(IDC_RESULT) == bytes.result;
        })) << bytes.what
            << ": no cook after the dialog";
        EXPECT_EQ(text(IDC_SOURCE), bytes.source) << bytes.what;
        EXPECT_EQ(text(IDC_RESULT), bytes.result) << bytes.what;
    }
    exitWith(launch);
}

// Double quotes are removed wherever they stand, and nothing else is trimmed.
TEST_F(Loading, QuotesAreRemovedFromAPath) {
    writeFile(folder / "my form.txt", "f=spaced");
    Launch first("\"my form.txt\"", folder, tmp);
    start(first);
    EXPECT_EQ(text(IDC_RESULT), "f:  spaced\r\n") << "a quoted name with a blank";
    for (const char* argument : {"m\"y form\".txt", "my form.txt"}) {
        replace(IDC_RESULT, "");
        Launch second(argument, folder, tmp);
        EXPECT_EQ(second.exitCode(), 0) << argument;
        EXPECT_EQ(text(IDC_RESULT), "f:  spaced\r\n") << argument;
    }
    exitWith(first);
}

// An open that fails names the path as it was opened, with errno.
TEST_F(Loading, APathThatCannotBeOpenedIsToldAndChangesNothing) {
    fs::create_directories(folder / "a folder");
    struct Case {
        const char* argument;
        const char* message;
    };
    const Case cases[] = {
        {"\"missing.txt\"", "Can't open the following file:\nmissing.txt\nError code: 2"},
        {"two words", "Can't open the following file:\ntwo words\nError code: 2"},
        {"\"\"", "Can't open the following file:\n\nError code: 2"},
        {"\"a folder\"", "Can't open the following file:\na folder\nError code: 13"},
    };
    // At start the window comes up empty once the message is dismissed.
    Launch first(cases[0].argument, folder, tmp);
    ASSERT_TRUE(first.started);
    ShownBox box = dismissBox("Failed to open the file");
    ASSERT_NE(box.window, nullptr) << "no message box \"Failed to open the file\"";
    EXPECT_EQ(box.text, cases[0].message);
    EXPECT_TRUE(box.icon) << "the error icon";
    start(first);
    EXPECT_EQ(box.owner, window) << "the main window owns the message";
    EXPECT_EQ(text(IDC_SOURCE), "");
    EXPECT_FALSE(enabled(IDC_COOK) || enabled(IDC_SAVE) || enabled(IDC_PRINT));

    // A second launch hands over the full path, made in its own folder; what
    // can't be made one (nothing but quotes) the second launch tells itself,
    // with no window of its own to own the message.
    const WindowState before = prepared();
    const std::string full = "Can't open the following file:\n" + folder.string() + "\\";
    const std::string secondMessages[] = {
        full + "missing.txt\nError code: 2",
        full + "two words\nError code: 2",
        "Can't open the following file:\n\nError code: 2",
        full + "a folder\nError code: 13",
    };
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        const Case& failing = cases[at];
        Launch second(failing.argument, folder, tmp);
        box = dismissBox("Failed to open the file");
        ASSERT_NE(box.window, nullptr) << failing.argument;
        EXPECT_EQ(box.text, secondMessages[at]) << failing.argument;
        const bool toldBySecond = at == 2;
        EXPECT_EQ(box.owner, toldBySecond ? nullptr : window) << failing.argument;
        EXPECT_TRUE(box.icon) << failing.argument;
        EXPECT_EQ(second.exitCode(), 0) << failing.argument;
        EXPECT_TRUE(state() == before) << failing.argument << " changed the window";
    }

    // A file that the Open dialog lets through but that cannot be read: one
    // that another program holds open for itself alone.
    const fs::path held = folder / "held.txt";
    writeFile(held, "h=1");
    HANDLE holder = CreateFileA(held.string().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ShownBox dialog = openDialog();
    if (dialog.window)
        choose(dialog.window, held.string());
    box = dismissBox("Failed to open the file");
    CloseHandle(holder);
    ASSERT_NE(dialog.window, nullptr);
    ASSERT_NE(box.window, nullptr) << "no message for a file held by another program";
    EXPECT_EQ(box.text, "Can't open the following file:\n" + held.string() + "\nError code: 13");
    EXPECT_EQ(box.owner, window);
    EXPECT_TRUE(state() == before) << "a file that cannot be read changed the window";
    exitWith(first);
}

TEST_F(Loading, AFileTooLargeToHoldIsToldWithItsSize) {
    // 2 GiB, sparse: the size does not fit a signed 32-bit count.
    const fs::path large = folder / "large.txt";
    HANDLE file = CreateFileA(large.string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 2LL << 30;
    const bool sized = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(sized) << "no sparse file of 2 GiB";
    Launch first("", folder, tmp);
    start(first);
    const WindowState before = prepared();
    Launch second("large.txt", folder, tmp);
    const ShownBox box = dismissBox("Failed to allocate enough memory!");
    ASSERT_NE(box.window, nullptr) << "no message box \"Failed to allocate enough memory!\"";
    EXPECT_EQ(box.text, "Not enough memory for data, tried to allocate 2.1e+06KB.");
    EXPECT_EQ(box.owner, window);
    EXPECT_TRUE(box.icon);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(state() == before) << "a file too large changed the window";
    exitWith(first);
}

} // namespace
