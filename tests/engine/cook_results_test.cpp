/*
 * Runs cookResults against real folders and checks what a cook leaves behind: the text in the
 * result box, the messages shown, the scratch files and the engine blocks still allocated. A
 * source string is parsed into a list, the list goes to cookResults together with a recording
 * window, and the assertions then read the window, shownMessages and the file that tabScratchPath
 * names. That path, the messages, the failure counters and the environment variables outlive a
 * single test, so the fixture sets them up before each one and puts them right after it. Failures
 * are provoked by making the nth allocation or file open fail, or by pointing a folder at a place
 * that is missing, full or too long.
 */
#include "cook_results.h"
#include "files.h"
#include "memory.h"
#include "temp_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
// The Windows runtime spells this function with an underscore; the fixture needs it for its folder
// names.
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// The expected wording is spelled out here and compared exactly, so a change to a message in the
// engine, even to its odd spelling, fails these tests.
const char outOfMemory[] = "Out of memory!";
const char notEnoughMemory[] = "Not enough memory to perform the operation!";
const char cannotProceed[] = "Cannot proceed!";
const char cannotOpen[] = "Failed to open a temporary file to perform the operation!";
const char cannotWrite[] = "Failed to write a temporary file to perform the operation!";
const char wierd[] = "Now this is really wierd: I can't open the temporary file that I just have "
                     "written to! Now what are chances of this happenin'?";

// A parsed list that releases itself.
struct Parsed {
    // Parsing changes its text in place, so it works on a copy. That copy is gone when the
    // constructor returns, so every use of the list comes after its source text has ended.
    explicit Parsed(const std::string& source) {
        std::string text = source;
        removeWhitespace(text.data());
        list = decodeandaccomodatedata(text.data(), &count);
    }
    // The object owns the list, so it must not be copied: both copies would free the same blocks.
    ~Parsed() { freeCgiVars(list, count); }
    CgiVar* list = nullptr;
    int16_t count = 0;
};

// The scratch files ("~svtmp" and two letters) in a folder, as full paths.
std::vector<std::string> scratchFiles(const fs::path& folder) {
    // The whole name has to match, so the planted "~svtmp-earlier" is not counted as a scratch
    // file.
    static const std::regex scratchName("~svtmp[a-z][a-z]");
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (std::regex_match(entry.path().filename().string(), scratchName))
            found.push_back(entry.path().string());
    return found;
}

// An unset variable and an empty one both come back as an empty string, and TearDown unsets the
// variable in either case.
std::string savedEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Each test cooks in folders of its own: the listing scratch file goes to
// listingDir, the TAB scratch file to tabDir. On Windows TMP names both.
class CookResults : public ::testing::Test {
  public:
    void SetUp() override {
        // Looked up once, before any test has redirected the temporary folder to one of its own.
        static const fs::path base = fs::temp_directory_path();
        static int serial = 0;
        // The process id keeps test programs running side by side apart, and the serial number
        // keeps the tests within one program apart. Leftovers of an earlier process with the same
        // id are removed next.
        root = base /
               ("sorvane-cook-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(root);
        tabDir = root / "tmp";
#ifdef _WIN32
        listingDir = tabDir;
#else
        listingDir = root / "temp";
#endif
        fs::create_directories(tabDir);
        fs::create_directories(listingDir);
        // Both variables must be read before useFolders overwrites them, or TearDown would restore
        // the test's own folders.
        savedTmp = savedEnvironment("TMP");
        savedTmpdir = savedEnvironment("TMPDIR");
        useFolders(listingDir, tabDir);
        clearMessages();
        failAllocation(0);
        failFileOpen(0);
        // The baseline for the leak checks. A successful cook should add exactly one block to it,
        // the one that holds tabScratchPath.
        liveBefore = engineLiveBlocks();
    }

    void TearDown() override {
        // The failure counters go off first, so that the clean-up cannot run into a failure meant
        // for the test. The record is removed before the blocks are counted, because
        // tabScratchPath holds one of them.
        failAllocation(0);
        failFileOpen(0);
        removeTabScratchFile();
        EXPECT_EQ(engineLiveBlocks(), liveBefore) << "blocks left allocated";
        setEnvironment("TMP", savedTmp.empty() ? nullptr : savedTmp.c_str());
        setEnvironment("TMPDIR", savedTmpdir.empty() ? nullptr : savedTmpdir.c_str());
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(root, ignored);
    }

    // The temporary-files folder: TMPDIR natively; GetTempPathA follows TMP.
    static void pointTempFolderAt(const fs::path& folder) {
#ifdef _WIN32
        setEnvironment("TMP", folder.string().c_str());
#else
        setEnvironment("TMPDIR", folder.string().c_str());
#endif
    }
    static void pointTmpAt(const fs::path& folder) {
        setEnvironment("TMP", folder.string().c_str());
    }
    static void useFolders(const fs::path& listing, const fs::path& tab) {
        // On Windows both calls set TMP and the second one wins, so the two folders passed there
        // have to be the same.
        pointTempFolderAt(listing);
        pointTmpAt(tab);
    }

    void cook(const std::string& source) {
        // The list is freed when this helper returns, so a caller that counts live blocks sees
        // only what cookResults kept. A failed assertion here leaves the helper but not the
        // calling test.
        Parsed parsed(source);
        ASSERT_NE(parsed.list, nullptr) << source;
        cookResults(parsed.count, parsed.list, window.ops());
    }

    // A record left by an earlier cook, under a name no cook chooses.
    std::string plantEarlierRecord() {
        const std::string path = (tabDir / "~svtmp-earlier").string();
        std::ofstream(path, std::ios::binary) << "earlier";
        // The path lives in an engine block, as it would after a real cook, and so counts as one
        // live block. The old pointer is overwritten without being freed, so call this only at the
        // start of a test or after removeTabScratchFile.
        tabScratchPath = static_cast<char*>(engineAlloc(path.size() + 1));
        std::memcpy(tabScratchPath, path.c_str(), path.size() + 1);
        return path;
    }

    fs::path root, listingDir, tabDir;
    std::string savedTmp, savedTmpdir;
    RecordingWindow window;
    long liveBefore = 0;
};

TEST_F(CookResults, ListingAndRecordOfACook) {
    struct Case {
        std::string source;
        std::string resultText;
        std::string record;
    };
    // The fifth case shows how control characters part ways. In the listing a line feed becomes CR
    // LF while a lone CR stays, so %0D%0A shows as CR CR LF; in the record a tab, CR or line feed
    // becomes one space, so k yields two spaces and no value can add a column. An empty piece
    // still takes a line and a column, hence the two tabs in the fourth case. The last case is
    // wrapped in the listing only.
    const Case cases[] = {
        {"a=1", "a:  1\r\n", "1"},
        {"", "", ""},
        {" \r\n \t", "", ""},
        {"a=1&&b=2", "a:  1\r\n:  \r\nb:  2\r\n", "1\t\t2"},
        {"v=%09x%0Dy%0Az+w&k=%0D%0A", "v:  \tx\ry\r\nz w\r\nk:  \r\r\n\r\n", " x y z w\t  "},
        {"comment=Please+ring+the+bell+twice+at+the+side+door+and+wait+there.",
         "comment:  Please ring the bell twice at the side door and \r\n    wait there.\r\n",
         "Please ring the bell twice at the side door and wait there."},
    };
    for (const Case& c : cases) {
        // Preset so that an empty listing has to replace the text, not merely leave the box alone.
        window.resultText = "before";
        cook(c.source);
        EXPECT_TRUE(shownMessages.empty()) << visible(c.source);
        ASSERT_TRUE(window.resultText.has_value());
        EXPECT_EQ(visible(*window.resultText), visible(c.resultText)) << visible(c.source);
        ASSERT_NE(tabScratchPath, nullptr);
        const std::vector<std::string> expected = {tabScratchPath};
        EXPECT_EQ(scratchFiles(tabDir), expected) << "only the TAB scratch file stays";
        // Where both folders are the same, the one file found is the record itself.
        EXPECT_TRUE(scratchFiles(listingDir).size() == (listingDir == tabDir ? 1u : 0u))
            << "the listing scratch file is deleted";
        EXPECT_EQ(visible(fileContent(tabScratchPath)), visible(c.record)) << visible(c.source);
        EXPECT_EQ(engineLiveBlocks(), liveBefore + 1) << "only tabScratchPath stays allocated";
        // Brings the block count and the folder back to the baseline for the next case.
        removeTabScratchFile();
    }
}

// A body left uncooked is named on the listing's last line, after the
// variables found, and so is a multipart body cut short; the record holds
// only the variables' values.
TEST_F(CookResults, ANoteOnTheBodyEndsTheListingAndNotTheRecord) {
    const std::string type = "application/json; charset=utf-8";
    const UncookedBody uncooked{type.data(), type.size()};
    UncookedBody cutShort;
    cutShort.cutShort = true;
    struct Case {
        std::string source;
        UncookedBody note;
        std::string resultText, record;
    };
    // With an empty source the note is the whole listing, while the record is an empty file.
    const Case cases[] = {
        {"a=1&b=2", uncooked,
         "a:  1\r\nb:  2\r\n(body not cooked: application/json; charset=utf-8)\r\n", "1\t2"},
        {"", uncooked, "(body not cooked: application/json; charset=utf-8)\r\n", ""},
        {"a=1&b=2", cutShort, "a:  1\r\nb:  2\r\n(body cut short: no closing boundary)\r\n",
         "1\t2"},
        {"", cutShort, "(body cut short: no closing boundary)\r\n", ""},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.source);
        ASSERT_NE(parsed.list, nullptr);
        // The record is not removed between cases: the next cook replaces it, and TearDown removes
        // the last.
        cookResults(parsed.count, parsed.list, window.ops(), c.note);
        EXPECT_TRUE(shownMessages.empty());
        ASSERT_TRUE(window.resultText.has_value());
        EXPECT_EQ(visible(*window.resultText), visible(c.resultText));
        ASSERT_NE(tabScratchPath, nullptr);
        EXPECT_EQ(visible(fileContent(tabScratchPath)), visible(c.record));
    }
}

TEST_F(CookResults, TabScratchPathIsTmpSeparatorAndTheName) {
    cook("a=1");
    ASSERT_NE(tabScratchPath, nullptr);
    const std::string prefix = tabDir.string() + pathSeparator + "~svtmp";
    const std::string path = tabScratchPath;
    EXPECT_EQ(path.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(std::regex_match(path.substr(prefix.size()), std::regex("[a-z][a-z]"))) << path;
}

TEST_F(CookResults, ALaterCookDeletesTheEarlierRecord) {
    const std::string earlier = plantEarlierRecord();
    cook("a=2");
    ASSERT_NE(tabScratchPath, nullptr);
    // The planted name differs from any a cook picks, so its absence below proves a deletion and
    // not an overwrite.
    EXPECT_NE(std::string(tabScratchPath), earlier);
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_EQ(fileContent(tabScratchPath), "2");
}

TEST_F(CookResults, TwoCooksLeaveOneTabScratchFile) {
    cook("a=1");
    cook("b=2&c=3");
    ASSERT_NE(tabScratchPath, nullptr);
    // The two cooks may or may not pick the same name, depending on the clock; either way one file
    // must remain, holding the second record.
    const std::vector<std::string> expected = {tabScratchPath};
    EXPECT_EQ(scratchFiles(tabDir), expected);
    EXPECT_EQ(fileContent(tabScratchPath), "2\t3");
}

TEST_F(CookResults, CooksInTheSameSecondWriteTheSamePath) {
    // Tried until two cooks fall within one second; the first try nearly always does.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::time_t before = std::time(nullptr);
        cook("a=1");
        // Copied into a string, because the next cook replaces tabScratchPath.
        const std::string first = tabScratchPath;
        cook("a=2");
        const std::string second = tabScratchPath;
        // The clock is read before the first cook and after the second, so equal values mean that
        // both ran within that second.
        if (std::time(nullptr) != before)
            continue;
        EXPECT_EQ(first, second);
        EXPECT_EQ(scratchFiles(tabDir).size(), 1u);
        EXPECT_EQ(fileContent(second), "2");
        return;
    }
    FAIL() << "no two cooks fell within one second";
}

#ifndef _WIN32
// A folder in which every scratch name leads to a full disk.
fs::path fullDiskFolder(const fs::path& root) {
    const fs::path folder = root / "full";
    fs::create_directories(folder);
    // The two letters a cook will pick are not known beforehand, so all 676 names are linked.
    // Opening /dev/full succeeds and writing to it fails. Links already present are skipped, since
    // two cases call this for the same root.
    for (char first = 'a'; first <= 'z'; ++first)
        for (char second = 'a'; second <= 'z'; ++second)
            if (const fs::path link = folder / (std::string("~svtmp") + first + second);
                !fs::is_symlink(link))
                fs::create_symlink("/dev/full", link);
    return folder;
}
#endif

// Each way a cook can fail, after an earlier cook left its record and the user
// edited the result box: the one message, what the box shows, which files stay.
TEST_F(CookResults, FailuresLeaveWhatTheyShould) {
    struct Case {
        const char* what;
        std::function<void(CookResults&)> arrange;
        ShownMessage message;
        // True for the failures from the TAB path buffer onwards, since the box is filled before
        // the record is begun.
        bool newListing;      // the result box shows the new listing, else the user's text
        // One where the listing was written but could not be read back, otherwise none.
        int listingFilesLeft; // scratch files left in the listing folder, the record aside
    };
    // The numbers follow the order of work in cookResults. Allocations: the listing path, the
    // buffer for reading back, the TAB path. Opens: creating the listing, reopening it, creating
    // the TAB file. An allocation or open added in between shifts them. The size in the fourth
    // message is that of the listing "a:  1" with CR LF: 7 bytes / 1024 = 0.0068 KB.
    const Case cases[] = {
        {"listing path buffer not allocated",
         [](CookResults&) { failAllocation(1); },
         {outOfMemory, notEnoughMemory, false},
         false,
         0},
        {"listing scratch file cannot be created",
         [](CookResults& t) { pointTempFolderAt(t.root / "missing"); },
         {cannotProceed, cannotOpen, false},
         false,
         0},
        {"listing scratch file cannot be reopened",
         [](CookResults&) { failFileOpen(2); },
         {"Can't proceed!", wierd, false},
         false,
         1},
        {"buffer for reading it back not allocated",
         [](CookResults&) { failAllocation(2); },
         {"Failed to allocate enough memory!",
          "Not enough memory for data, tried to allocate 0.0068KB.", true},
         false,
         1},
        {"TAB path buffer not allocated",
         [](CookResults&) { failAllocation(3); },
         {outOfMemory, notEnoughMemory, false},
         true,
         0},
#ifdef _WIN32
        {"TAB scratch file cannot be created",
         [](CookResults&) { failFileOpen(3); },
         {cannotProceed, cannotOpen, false},
         true,
         0},
#else
        {"TAB scratch file cannot be created",
         [](CookResults& t) { pointTmpAt(t.root / "missing"); },
         {cannotProceed, cannotOpen, false},
         true,
         0},
        {"listing scratch file cannot be written",
         [](CookResults& t) { pointTempFolderAt(fullDiskFolder(t.root)); },
         {cannotProceed, cannotWrite, false},
         false,
         0},
        {"TAB scratch file cannot be written",
         [](CookResults& t) { pointTmpAt(fullDiskFolder(t.root)); },
         {cannotProceed, cannotWrite, false},
         true,
         0},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string earlier = plantEarlierRecord();
        window.resultText = "edited by hand";
        clearMessages();
        {
            Parsed parsed("a=1");
            // Arranged only after parsing, so that the parser's own allocations do not use up the
            // count.
            c.arrange(*this);
            cookResults(parsed.count, parsed.list, window.ops());
            // Switched off before the list is freed and the checks run, in case the count was not
            // reached.
            failAllocation(0);
            failFileOpen(0);
        }
        const std::vector<ShownMessage> shown = {c.message};
        EXPECT_EQ(shownMessages, shown);
        EXPECT_EQ(*window.resultText, c.newListing ? "a:  1\r\n" : "edited by hand");
        ASSERT_NE(tabScratchPath, nullptr);
        EXPECT_EQ(std::string(tabScratchPath), earlier) << "tabScratchPath is unchanged";
        EXPECT_EQ(fileContent(earlier), "earlier") << "the earlier record is untouched";
        const std::vector<std::string> left = scratchFiles(listingDir);
        EXPECT_EQ(static_cast<int>(left.size()), c.listingFilesLeft);
        if (listingDir != tabDir) {
            EXPECT_TRUE(scratchFiles(tabDir).empty()) << "no TAB scratch file is written";
        }
        // A listing scratch file left behind is closed: it can be deleted (on Windows an
        // open file cannot) and holds the whole listing.
        for (const std::string& file : left) {
            EXPECT_EQ(fileContent(file), "a:  1\r\n");
            EXPECT_TRUE(fs::remove(file));
        }
        EXPECT_EQ(engineLiveBlocks(), liveBefore + 1) << "only tabScratchPath stays allocated";
        removeTabScratchFile();
        // Undoes any redirection by arrange before the next case plants its record.
        useFolders(listingDir, tabDir);
    }
}

TEST_F(CookResults, WithoutTmpTheRecordGoesToTheTempFolder) {
#ifdef _WIN32
    setEnvironment("TEMP", listingDir.string().c_str()); // GetTempPathA's next choice
#endif
    // Outside Windows TMPDIR still names listingDir, which differs from tabDir, so the parent
    // folder checked below shows that the record really moved.
    setEnvironment("TMP", nullptr);
    cook("a=1&b=2");
    EXPECT_TRUE(shownMessages.empty());
    ASSERT_NE(tabScratchPath, nullptr);
    const std::vector<std::string> expected = {tabScratchPath};
    EXPECT_EQ(scratchFiles(listingDir), expected);
    EXPECT_EQ(fs::path(tabScratchPath).parent_path(), listingDir);
    EXPECT_EQ(fileContent(tabScratchPath), "1\t2");
}

// The listing scratch path is built in 260 bytes: the folder may take 251 of them,
// separator included, leaving room for "~svtmp", two letters and the terminator.
TEST_F(CookResults, ATempFolderTooLongForThePathIsRefused) {
    const std::string start = root.string() + pathSeparator;
    struct Case {
        std::size_t folderLength; // with its final separator
        bool exists;
        bool refused;
    };
    // 251 + 8 for the name + 1 for the terminator = 260 just fits; 252 makes 261. The folder of
    // 252 exists, so only its length can be the cause of the refusal.
    const Case cases[] = {{251, true, false}, {252, true, true}, {400, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderLength);
        // Keeps the unsigned subtraction below from wrapping round.
        ASSERT_LT(start.size(), 200u);
        // One is taken off for the final separator, which counts towards folderLength but is not
        // part of this path.
        const fs::path folder = start + std::string(c.folderLength - 1 - start.size(), 'x');
        if (c.exists)
            fs::create_directories(folder);
        useFolders(folder, folder);
        // Without a value, the box shows afterwards whether the cook set it at all.
        window.resultText.reset();
        clearMessages();
        cook("a=1");
        if (c.refused) {
            const std::vector<ShownMessage> shown = {{cannotProceed, cannotOpen, false}};
            EXPECT_EQ(shownMessages, shown);
            EXPECT_FALSE(window.resultText.has_value());
        } else {
            EXPECT_TRUE(shownMessages.empty());
            EXPECT_EQ(window.resultText.value_or(""), "a:  1\r\n");
        }
        removeTabScratchFile();
    }
}

} // namespace
