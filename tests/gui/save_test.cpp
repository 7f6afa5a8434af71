// Saving the results: the real sorvane.exe and Wine's real Save As dialog.
// The file type chosen says what is saved and how; the file must hold
// exactly the bytes of the result box, or of the TAB record of the latest
// cook, and every failure is one message that changes nothing.
#include "../../resources/resource.h"
#include "driving.h"

#include <ctime>

namespace {

const char cookedForm[] = "a=1&b=hello+world%21";
const std::string listing = "a:  1\r\nb:  hello world!\r\n";
const std::string record = "1\thello world!";

const std::vector<std::string> typeNames = {"Text Files", "Text Files (append)",
                                            "TAB-delimited Text Files",
                                            "TAB-delimited Text Files (append)", "All Files"};

// Where the bytes of two strings first differ, for a failure's message.
std::string firstDifference(const std::string& got, const std::string& wanted) {
    std::size_t at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
        ++at;
    if (at == got.size() && at == wanted.size())
        return "the same";
    return "byte " + std::to_string(at) + " differs: " + std::to_string(got.size()) +
           " bytes, wanted " + std::to_string(wanted.size());
}

// A symbolic link made on the Unix side, removed there again: the test
// folder's removal from the Windows side hangs on a link to /dev/full.
struct UnixLink {
    UnixLink(const std::string& target, const std::string& link) : path(link) {
        made = runUnix("ln -s '" + target + "' '" + link + "'") == 0;
    }
    ~UnixLink() { runUnix("rm -f '" + path + "'"); }
    UnixLink(const UnixLink&) = delete;
    UnixLink& operator=(const UnixLink&) = delete;
    std::string path;
    bool made = false;
};

class Saving : public SorvaneTest {
  protected:
    // Clicks Save, posted since the dialog is modal, and waits for the dialog.
    HWND openSave() {
        PostMessageA(control(IDC_SAVE), BM_CLICK, 0, 0);
        const ShownBox dialog = findBox("Save the Results");
        EXPECT_NE(dialog.window, nullptr) << "no dialog \"Save the Results\"";
        if (dialog.window) {
            EXPECT_EQ(dialog.owner, window) << "the main window owns the Save As dialog";
            // The dialog fills its controls once it stands.
            within([&] { return saveTypes(dialog.window).size() == typeNames.size(); });
        }
        return dialog.window;
    }

    // Once the dialog has gone: the message box that Save then shows, read and
    // dismissed, or none (window null) when the command ended without one.
    ShownBox afterDialog(HWND dialog) {
        const ShownBox shown = boxAfterSaveDialog(window, dialog);
        if (shown.window)
            activateAfterBox();
        return shown;
    }

    // A whole Save: the type of this index, the name, Save, and what followed.
    ShownBox save(int kind, const std::string& name) {
        HWND dialog = openSave();
        if (!dialog)
            return {};
        chooseSave(dialog, kind, name);
        return afterDialog(dialog);
    }

    ShownBox save(int kind, const std::wstring& name) {
        HWND dialog = openSave();
        if (!dialog)
            return {};
        chooseSave(dialog, kind, name);
        return afterDialog(dialog);
    }

    // Saves and expects no message.
    void saveQuietly(int kind, const fs::path& file) {
        const ShownBox box = save(kind, file.string());
        EXPECT_EQ(box.window, nullptr) << "kind " << kind << " to " << file.string()
                                       << ": a message \"" << box.caption << "\": " << box.text;
    }

    void expectFile(const fs::path& file, const std::string& wanted, const std::string& what) {
        ASSERT_TRUE(fs::exists(file)) << what << ": no file " << file.string();
        const std::string got = readFile(file);
        EXPECT_EQ(got, wanted) << what << ": " << file.string() << ": "
                               << firstDifference(got, wanted);
    }

    void cook(const std::string& form) {
        replace(IDC_SOURCE, form);
        click(IDC_COOK);
    }

    // Kinds 3 and 4 with no TAB record to take, when says why: each is one
    // message, makes no file named name3.txt or name4.txt, and leaves the
    // window in the state before.
    void expectNoRecord(const std::string& name, const std::string& when,
                        const WindowState& before) {
        for (int kind : {3, 4}) {
            const fs::path file = folder / (name + std::to_string(kind) + ".txt");
            const std::string what = "kind " + std::to_string(kind) + " " + when;
            const ShownBox box = save(kind, file.string());
            ASSERT_NE(box.window, nullptr) << what << ": no message";
            EXPECT_EQ(box.caption, "Error") << what;
            EXPECT_EQ(box.text, "Failed to open the temp file!") << what;
            EXPECT_EQ(box.owner, window) << what;
            EXPECT_TRUE(box.icon) << what << ": the error icon";
            EXPECT_FALSE(fs::exists(file)) << what << " made " << file.string();
            EXPECT_TRUE(state() == before) << what << " changed the window";
        }
    }

    // The TAB scratch files and their bytes, to show that a Save left them.
    std::vector<std::pair<std::string, std::string>> scratch() const {
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : scratchFiles(tmp))
            files.emplace_back(name, readFile(tmp / name));
        return files;
    }
};

TEST_F(Saving, EachKindOntoANewFileAndOntoAnExistingOne) {
    Launch launch("", folder, tmp);
    start(launch);
    cook(cookedForm);
    ASSERT_EQ(text(IDC_RESULT), listing);
    const std::string existing = "kept\r\nbefore";
    struct Case {
        int kind;
        std::string onNew, onExisting;
    };
    // The existing file ends without a line break: an appended record starts
    // a row of its own, appended text goes on right after the last byte.
    const Case cases[] = {
        {1, listing, listing}, {2, listing, existing + listing},
        {3, record, record},   {4, record, existing + "\r\n" + record},
        {5, listing, listing},
    };
    for (const Case& saving : cases) {
        const std::string what = "kind " + std::to_string(saving.kind);
        const fs::path fresh = folder / ("new" + std::to_string(saving.kind) + ".txt");
        const fs::path old = folder / ("old" + std::to_string(saving.kind) + ".txt");
        writeFile(old, existing);
        saveQuietly(saving.kind, fresh);
        expectFile(fresh, saving.onNew, what + " onto a new file");
        saveQuietly(saving.kind, old);
        expectFile(old, saving.onExisting, what + " onto an existing file");
    }
    // Appending text again puts the same bytes once more right after the
    // last; a record has no line end of its own, so the second one starts its
    // row with CR LF.
    saveQuietly(2, folder / "old2.txt");
    expectFile(folder / "old2.txt", existing + listing + listing, "kind 2 twice");
    saveQuietly(4, folder / "new4.txt");
    expectFile(folder / "new4.txt", record + "\r\n" + record, "kind 4 twice");
    EXPECT_EQ(text(IDC_RESULT), listing);
    exitWith(launch);
}

// An appended record starts a row of its own, whatever the file ends with: a
// line feed, CR LF or an empty file need nothing before it, a CR a line feed
// (the row then ends in CR LF, as the others do), any other byte CR LF. The
// copy of the record is its bytes alone, as before.
TEST_F(Saving, AnAppendedRecordStartsARowOfItsOwn) {
    Launch launch("", folder, tmp);
    start(launch);
    cook("name=Ada+Lovelace&agree=on");
    const std::string adas = "Ada Lovelace\ton";
    struct Case {
        const char* what;
        std::string existing, appended;
    };
    const Case cases[] = {
        {"an empty file", "", adas},
        {"a row ending in CR LF", "Alan Turing\ton\r\n", "Alan Turing\ton\r\n" + adas},
        {"a row ending in LF", "Alan Turing\ton\n", "Alan Turing\ton\n" + adas},
        {"a row ending in CR", "Alan Turing\ton\r", "Alan Turing\ton\r\n" + adas},
        {"a row with no line end", "Alan Turing\ton", "Alan Turing\ton\r\n" + adas},
        {"a row ending in a TAB", "Alan Turing\t", "Alan Turing\t\r\n" + adas},
    };
    for (const Case& c : cases) {
        const fs::path file = folder / "table.txt";
        writeFile(file, c.existing);
        saveQuietly(4, file);
        expectFile(file, c.appended, c.what);
        writeFile(file, c.existing);
        saveQuietly(3, file);
        expectFile(file, adas, std::string(c.what) + ", copied over");
    }
    // Two records on a new file: two rows of two fields.
    saveQuietly(4, folder / "two.txt");
    saveQuietly(4, folder / "two.txt");
    expectFile(folder / "two.txt", adas + "\r\n" + adas, "two records");
    exitWith(launch);
}

// The chosen file's last byte can't be read when another program holds it
// open for writing only and lets no one read it: the append is told and
// writes nothing, not a record that might run into the last row.
TEST_F(Saving, AFileWhoseEndCannotBeReadIsToldAndUnchanged) {
    Launch launch("", folder, tmp);
    start(launch);
    cook(cookedForm);
    const fs::path file = folder / "held.txt";
    writeFile(file, "kept");
    const WindowState before = state();
    HANDLE held = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HANDLE reader =
        CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(reader, INVALID_HANDLE_VALUE) << "the file can be read while held";
    if (reader != INVALID_HANDLE_VALUE)
        CloseHandle(reader);
    const ShownBox box = save(4, file.string());
    CloseHandle(held);
    ASSERT_NE(box.window, nullptr) << "no message";
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, "Failed to read the destination file!");
    EXPECT_EQ(box.owner, window);
    EXPECT_TRUE(box.icon);
    EXPECT_TRUE(state() == before);
    expectFile(file, "kept", "a file whose end can't be read");
    // Let go, the same file takes the record on a row of its own.
    saveQuietly(4, file);
    expectFile(file, "kept\r\n" + record, "once let go");
    exitWith(launch);
}

// A cook of nothing writes a record of no bytes: appending it makes the file
// where none stood and adds nothing where one did, without a message.
TEST_F(Saving, AnEmptyRecordIsAppendedAsNoBytes) {
    Launch launch("", folder, tmp);
    start(launch);
    cook("   ");
    ASSERT_EQ(text(IDC_RESULT), "");
    ASSERT_TRUE(enabled(IDC_SAVE));
    writeFile(folder / "old.txt", "kept");
    saveQuietly(4, folder / "new.txt");
    expectFile(folder / "new.txt", "", "an empty record onto a new file");
    saveQuietly(4, folder / "old.txt");
    expectFile(folder / "old.txt", "kept", "an empty record onto an existing file");
    exitWith(launch);
}

// Every kind onto names in any script, in a folder of another script, from
// a TMP of another script again: the record's copy and append read the
// scratch file there and write the chosen name.
TEST_F(Saving, EachKindOntoANameInAnyScript) {
    const fs::path foreignTmp = folder / L"\u6771\u4eac-tmp"; // 東京-tmp
    fs::create_directories(foreignTmp);
    const fs::path inside = folder / foreignFolder;
    fs::create_directories(inside);
    Launch launch("", folder, foreignTmp);
    start(launch);
    cook(cookedForm);
    ASSERT_EQ(text(IDC_RESULT), listing);
    const std::string existing = "kept\r\n";
    const std::string onExisting[] = {listing, existing + listing, record, existing + record,
                                      listing};
    for (const ForeignName& name : foreignNames) {
        for (int kind = 1; kind <= 5; ++kind) {
            const std::string what = std::string(name.what) + ", kind " + std::to_string(kind);
            const fs::path file = inside / (std::to_wstring(kind) + L"-" + name.name);
            writeFile(file, existing);
            const ShownBox box = save(kind, file.wstring());
            EXPECT_EQ(box.window, nullptr)
                << what << ": a message \"" << box.caption << "\": " << box.text;
            expectFile(file, onExisting[kind - 1], what);
        }
    }
    // A name that can't be made: the message names it in its own letters.
    const fs::path missing = inside / L"\u043d\u0435\u0442" / foreignNames[0].name;
    HWND dialog = openSave();
    ASSERT_NE(dialog, nullptr);
    chooseSave(dialog, 1, missing.wstring());
    ASSERT_TRUE(within([&] { return !IsWindow(dialog); }));
    HWND box = nullptr;
    ASSERT_TRUE(within([&] { return (box = FindWindowA("#32770", "Failed to open the file")); }));
    EXPECT_EQ(utf8Of(lettersOf(GetDlgItem(box, messageBoxText))),
              utf8Of(L"Can't open the following file:\n" + missing.wstring() + L"\nError code: 2"));
    SendMessageA(box, WM_COMMAND, IDOK, 0);
    within([&] { return !IsWindow(box); });
    activateAfterBox();
    exitWith(launch);
}

TEST_F(Saving, EditedTextIsSavedAsTextButTheRecordStaysTheCooks) {
    Launch launch("", folder, tmp);
    start(launch);
    cook(cookedForm);
    // Line ends as typed, a lone LF among them, and a byte above 127.
    const std::string edited = "edited\r\nby hand\nna\xefve";
    replace(IDC_RESULT, edited);
    ASSERT_EQ(text(IDC_RESULT), edited);
    for (int kind = 1; kind <= 5; ++kind) {
        const fs::path file = folder / ("edited" + std::to_string(kind) + ".txt");
        saveQuietly(kind, file);
        expectFile(file, kind == 3 || kind == 4 ? record : edited,
                   "kind " + std::to_string(kind) + " after an edit");
    }
    exitWith(launch);
}

TEST_F(Saving, TextTypedBeforeAnyCookIsSavedButThereIsNoRecord) {
    Launch launch("", folder, tmp);
    start(launch);
    paste(IDC_RESULT, "typed by hand");
    ASSERT_TRUE(enabled(IDC_SAVE));
    for (int kind : {1, 2, 5}) {
        const fs::path file = folder / ("typed" + std::to_string(kind) + ".txt");
        saveQuietly(kind, file);
        expectFile(file, "typed by hand", "kind " + std::to_string(kind) + " before a cook");
    }
    ASSERT_NO_FATAL_FAILURE(expectNoRecord("record", "before a cook", state()));
    exitWith(launch);
}

TEST_F(Saving, CancelAndTheCloseBoxWriteNothingAndEverySaveStartsAfresh) {
    Launch launch("", folder, tmp);
    start(launch);
    cook(cookedForm);
    const WindowState before = state();
    const fs::path file = folder / "not-written.txt";
    auto expectFresh = [&](HWND dialog, const char* when) {
        EXPECT_EQ(saveTypes(dialog), typeNames) << when;
        EXPECT_EQ(selectedSaveType(dialog), "Text Files") << when;
        EXPECT_EQ(saveName(dialog), "") << when;
    };
    // Cancel, and the close box, with a type and a name already chosen.
    for (const bool closeBox : {false, true}) {
        const char* how = closeBox ? "the close box" : "Cancel";
        HWND dialog = openSave();
        ASSERT_NE(dialog, nullptr) << how;
        expectFresh(dialog, how);
        fillSave(dialog, 4, file.string());
        if (closeBox)
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        const ShownBox box = afterDialog(dialog);
        EXPECT_EQ(box.window, nullptr) << how << ": a message \"" << box.caption << "\"";
        EXPECT_FALSE(fs::exists(file)) << how << " wrote a file";
        EXPECT_TRUE(state() == before) << how << " changed the window";
    }
    // A Save of kind 4 is not remembered either.
    saveQuietly(4, folder / "record.txt");
    expectFile(folder / "record.txt", record, "kind 4");
    HWND dialog = openSave();
    ASSERT_NE(dialog, nullptr);
    expectFresh(dialog, "after a Save of kind 4");
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(afterDialog(dialog).window, nullptr);
    exitWith(launch);
}

TEST_F(Saving, ANameWithoutAnExtensionGetsTxt) {
    Launch launch("", folder, tmp);
    start(launch);
    cook(cookedForm);
    struct Case {
        int kind;
        const char *typed, *saved;
    };
    const Case cases[] = {
        {1, "plain", "plain.txt"},   {5, "all", "all.txt"},         {3, "tabbed", "tabbed.txt"},
        {1, "data.csv", "data.csv"}, {5, "notes.log", "notes.log"},
    };
    for (const Case& naming : cases) {
        saveQuietly(naming.kind, folder / naming.typed);
        expectFile(folder / naming.saved, naming.kind == 3 ? record : listing, naming.typed);
        if (std::string(naming.typed) != naming.saved) {
            EXPECT_FALSE(fs::exists(folder / naming.typed)) << naming.typed << " as typed";
        }
    }
    exitWith(launch);
}

// What a second launch hands over while the dialog stands is loaded and cooked
// at once, and it is that result which the Save then writes.
TEST_F(Saving, AFileHandedOverDuringTheDialogIsWhatGetsSaved) {
    Launch first("", folder, tmp);
    start(first);
    cook("old=1");
    struct Case {
        int kind;
        const char *form, *saved;
    };
    const Case cases[] = {
        {1, "new=2&more=3", "new:  2\r\nmore:  3\r\n"},
        {3, "next=4&last=5", "4\t5"},
        {4, "four=6", "6"},
    };
    for (const Case& handing : cases) {
        writeFile(folder / "form.txt", handing.form);
        HWND dialog = openSave();
        ASSERT_NE(dialog, nullptr) << handing.form;
        Launch second("form.txt", folder, tmp);
        EXPECT_EQ(second.exitCode(), 0) << handing.form;
        EXPECT_EQ(text(IDC_SOURCE), handing.form) << "not loaded during the dialog";
        const fs::path file = folder / ("handed" + std::to_string(handing.kind) + ".txt");
        chooseSave(dialog, handing.kind, file.string());
        const ShownBox box = afterDialog(dialog);
        EXPECT_EQ(box.window, nullptr) << handing.form << ": \"" << box.caption << "\"";
        expectFile(file, handing.saved, handing.form);
    }
    exitWith(first);
}

// The record appended onto its own scratch file, its path typed (the trailing
// dot keeps the dialog from adding ".txt"; the platform drops it): the record
// as it was is added once, as onto any other file, and the copy ends.
TEST_F(Saving, TheRecordAppendedOntoItselfIsDoubledOnce) {
    Launch launch("", folder, tmp);
    start(launch);
    // A record of several blocks of the copy.
    std::string form;
    for (int i = 0; i < 3000; ++i)
        form += (i ? "&v" : "v") + std::to_string(i) + "=" + std::string(30, 'a' + i % 26);
    cook(form);
    const auto names = scratchFiles(tmp);
    ASSERT_EQ(names.size(), 1u);
    const fs::path recordFile = tmp / names[0];
    const std::string before = readFile(recordFile);
    ASSERT_GT(before.size(), 90000u);
    HWND dialog = openSave();
    ASSERT_NE(dialog, nullptr);
    chooseSave(dialog, 4, recordFile.string() + ".");
    // Polled, never waited on: the copy used to go on until the disk was full,
    // and the program is stopped as soon as the file outgrows the doubled record.
    bool outgrown = false;
    const bool ended = within([&] {
        std::error_code failed;
        const auto size = fs::file_size(recordFile, failed);
        // Twice the record, CR LF between them.
        if (!failed && size > 2 * before.size() + 2) {
            outgrown = true;
            TerminateProcess(launch.process.hProcess, 99);
            return true;
        }
        DWORD_PTR ignored;
        return !IsWindow(dialog) && !failed && size == 2 * before.size() + 2 &&
               SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 100, &ignored) != 0;
    });
    ASSERT_FALSE(outgrown) << "the record grew on past twice its size";
    ASSERT_TRUE(ended) << "the copy did not end";
    EXPECT_TRUE(readFile(recordFile) == before + "\r\n" + before) << "not the record twice";
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    EXPECT_EQ(findThreadWindow(thread,
                               [&](HWND candidate) {
                                   return candidate != window && IsWindowVisible(candidate) &&
                                          classOf(candidate) == "#32770";
                               }),
              nullptr)
        << "a message";
    exitWith(launch);
    EXPECT_TRUE(scratchFiles(tmp).empty());
}

// The record is not held open while Save tells a failure: a cook that runs
// meanwhile (a second launch's file) replaces it, and only its own stays.
TEST_F(Saving, ACookDuringAnAppendsMessageLeavesOneRecord) {
    Launch first("", folder, tmp);
    start(first);
    cook("old=1");
    const auto before = scratchFiles(tmp);
    ASSERT_EQ(before.size(), 1u);
    HWND dialog = openSave();
    ASSERT_NE(dialog, nullptr);
    chooseSave(dialog, 4, (folder / "missing" / "record.txt").string());
    const ShownBox box = findBox("Error");
    ASSERT_NE(box.window, nullptr) << "no message \"Error\"";
    EXPECT_EQ(box.text, "Failed to create the destination file!");
    writeFile(folder / "form.txt", "new=2");
    // Cooks in the same second share a name; the next second's takes another.
    const std::time_t cooked = std::time(nullptr);
    ASSERT_TRUE(within([&] { return std::time(nullptr) > cooked; }, 3000));
    Launch second("form.txt", folder, tmp);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(text(IDC_RESULT), "new:  2\r\n");
    SendMessageA(box.window, WM_COMMAND, IDOK, 0);
    const auto after = scratchFiles(tmp);
    ASSERT_EQ(after.size(), 1u) << "the earlier record stayed behind";
    EXPECT_EQ(readFile(tmp / after[0]), "2") << "the record is not the new cook's";
    exitWith(first);
    EXPECT_TRUE(scratchFiles(tmp).empty());
}

// A close that comes while Save's dialog or message box stands ends the
// program once that has gone.
TEST_F(Saving, ACloseDuringTheDialogOrAMessageEndsTheProgramAfterwards) {
    {
        Launch launch("", folder, tmp);
        start(launch);
        cook(cookedForm);
        ASSERT_EQ(scratchFiles(tmp).size(), 1u);
        HWND dialog = openSave();
        ASSERT_NE(dialog, nullptr);
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(launch.exitCode(500), -1) << "ended with the Save As dialog up";
        EXPECT_TRUE(IsWindow(dialog));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(launch.exitCode(), 1) << "after the dialog was cancelled";
        EXPECT_TRUE(scratchFiles(tmp).empty()) << "the TAB scratch file stayed";
    }
    {
        Launch launch("", folder, tmp);
        start(launch);
        paste(IDC_RESULT, "typed");
        HWND dialog = openSave();
        ASSERT_NE(dialog, nullptr);
        chooseSave(dialog, 4, (folder / "record.txt").string());
        const ShownBox box = findBox("Error");
        ASSERT_NE(box.window, nullptr) << "no message \"Error\"";
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(launch.exitCode(500), -1) << "ended with the message up";
        SendMessageA(box.window, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(launch.exitCode(), 1) << "after the message was dismissed";
    }
}

// Every failure is one message owned by the main window with the error icon;
// the window and the TAB scratch file stay as they were.
TEST_F(Saving, FailuresAreToldAndChangeNothing) {
    const fs::path missing = folder / "missing";
    const fs::path inMissing = missing / "out.txt";
    // 250 characters in all: more than a message of 256 bytes can hold with
    // its words, less than the dialog's limit.
    fs::path longName = missing / "long";
    longName += std::string(250 - longName.string().size() - 4, 'n');
    longName += ".txt";
    ASSERT_EQ(longName.string().size(), 250u);
    const fs::path aFolder = folder / "folder.txt";
    fs::create_directories(aFolder);
    const fs::path full = folder / "full.txt";
    const UnixLink fullDisk("/dev/full", unixPathOf(full));
    ASSERT_TRUE(fullDisk.made) << "no link to /dev/full";

    const std::string cantOpen = "Can't open the following file:\n";
    const std::string cantWrite = "Can't write the following file:\n";
    struct Case {
        int kind;
        fs::path target;
        std::string caption, text;
    };
    const Case cases[] = {
        {1, inMissing, "Failed to open the file",
         cantOpen + inMissing.string() + "\nError code: 2"},
        {2, inMissing, "Failed to open the file",
         cantOpen + inMissing.string() + "\nError code: 2"},
        {5, inMissing, "Failed to open the file",
         cantOpen + inMissing.string() + "\nError code: 2"},
        {3, inMissing, "Error", "Failed to create the destination file!"},
        {4, inMissing, "Error", "Failed to create the destination file!"},
        {1, longName, "Failed to open the file", cantOpen + longName.string() + "\nError code: 2"},
        {1, aFolder, "Failed to open the file", cantOpen + aFolder.string() + "\nError code: 13"},
        {3, aFolder, "Error", "Failed to create the destination file!"},
        {4, aFolder, "Error", "Failed to create the destination file!"},
        {1, full, "Failed to write the file", cantWrite + full.string() + "\nError code: 28"},
        {2, full, "Failed to write the file", cantWrite + full.string() + "\nError code: 28"},
        {5, full, "Failed to write the file", cantWrite + full.string() + "\nError code: 28"},
        {3, full, "Error", "Failed to create the destination file!"},
        {4, full, "Error", "Failed to write the destination file!"},
    };
    Launch launch("", folder, tmp);
    start(launch);
    cook(cookedForm);
    const WindowState before = state();
    const auto scratchBefore = scratch();
    ASSERT_EQ(scratchBefore.size(), 1u);
    for (const Case& failing : cases) {
        const std::string what =
            "kind " + std::to_string(failing.kind) + " to " + failing.target.string();
        // A folder's name typed whole makes the dialog open that folder; the
        // bare name, completed with ".txt" afterwards, reaches it as a target.
        std::string typed = failing.target.string();
        if (failing.target == aFolder)
            typed.resize(typed.size() - 4);
        const ShownBox box = save(failing.kind, typed);
        ASSERT_NE(box.window, nullptr) << what << ": no message";
        EXPECT_EQ(box.caption, failing.caption) << what;
        EXPECT_EQ(box.text, failing.text) << what;
        EXPECT_EQ(box.owner, window) << what;
        EXPECT_TRUE(box.icon) << what << ": the error icon";
        EXPECT_TRUE(state() == before) << what << " changed the window";
        EXPECT_TRUE(scratch() == scratchBefore) << what << " changed the TAB scratch file";
        EXPECT_FALSE(fs::exists(missing)) << what << " made the missing folder";
        EXPECT_TRUE(fs::is_directory(aFolder)) << what;
    }
    EXPECT_EQ(runUnix("test -L '" + fullDisk.path + "'"), 0) << "the link to /dev/full went";

    // A TAB scratch file that has gone since the cook.
    fs::remove(tmp / scratchBefore[0].first);
    ASSERT_NO_FATAL_FAILURE(expectNoRecord("gone", "with the record gone", before));
    exitWith(launch);
}

} // namespace
