// Print with the main window hosted in this test program, for what another
// process cannot do: make the printer's text measurement fail. The program's
// calls reach the platform through this image's import table, so a test can
// put a function of its own in the place of one of them.
#include "../../engine/memory.h"
#include "../../engine/text_encoding.h"
#include "../../resources/resource.h"
#include "driving.h"
#include "hosted_main_window.h"
#include "paper.h"

#include <winspool.h>

#include <atomic>
#include <cstring>

namespace {

[[maybe_unused]] const auto* printers = ::testing::AddGlobalTestEnvironment(new TestPrinters);

// The import table entry of this image through which it calls function of
// dll, or null.
void** importOf(const char* dll, const char* function) {
    auto* image = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const void* target = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), function));
    const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + imports.VirtualAddress);
         entry->Name; ++entry)
        for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(image + entry->FirstThunk);
             thunk->u1.Function; ++thunk)
            if (reinterpret_cast<void*>(thunk->u1.Function) == target)
                return reinterpret_cast<void**>(&thunk->u1.Function);
    return nullptr;
}

// Puts replacement in the place of an imported function while it lives.
class Replaced {
  public:
    Replaced(void** entry, void* replacement) : entry(entry) {
        if (!entry)
            return;
        DWORD was;
        VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &was);
        original = *entry;
        *entry = replacement;
    }
    ~Replaced() {
        if (entry)
            *entry = original;
    }
    void* replaced() const { return original; }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;

  private:
    void** entry;
    void* original = nullptr;
};

BOOL WINAPI failingExtent(HDC, LPCWSTR, int, LPSIZE size) {
    size->cx = 0;
    size->cy = 0;
    return FALSE;
}
BOOL WINAPI zeroHeightExtent(HDC, LPCWSTR, int length, LPSIZE size) {
    size->cx = 50 * length;
    size->cy = 0;
    return TRUE;
}

// A page or document call of the platform that fails at its nth call, and is
// the platform's own at every other call.
struct FailingCall {
    const char* name;
    int nth;
    void* platform = nullptr;
    int calls = 0;
    bool failsNow() { return ++calls == nth; }
};
FailingCall* failing; // the one replaced at the moment

int WINAPI startDocFailing(HDC dc, const DOCINFOW* document) {
    if (failing->failsNow()) {
        SetLastError(1234);
        return SP_ERROR;
    }
    return reinterpret_cast<decltype(&StartDocW)>(failing->platform)(dc, document);
}
// StartPage, EndPage and EndDoc: the same type, the same failure.
int WINAPI pageFailing(HDC dc) {
    if (failing->failsNow()) {
        SetLastError(87);
        return 0;
    }
    return reinterpret_cast<int(WINAPI*)(HDC)>(failing->platform)(dc);
}

// TextOutW recording every text it draws, then drawing it.
std::vector<std::wstring>* drawnTexts;
void* platformTextOut;
BOOL WINAPI recordingTextOut(HDC dc, int x, int y, LPCWSTR text, int length) {
    drawnTexts->emplace_back(text, static_cast<std::size_t>(length));
    return reinterpret_cast<decltype(&TextOutW)>(platformTextOut)(dc, x, y, text, length);
}

class HostedPrint : public HostedMainWindow {
  protected:
    // The printer is looked up when Print is clicked, not when the window starts.
    void SetUp() override {
        HostedMainWindow::SetUp();
        ASSERT_TRUE(SetDefaultPrinterA(paperPrinter));
    }

    // Print clicked: OK in the Print dialog, and every message box of the
    // print read and dismissed until the command is over.
    std::vector<ShownBox> print() {
        std::atomic<bool> handled{false};
        std::thread sender([&] {
            SendMessageA(window, WM_COMMAND, IDC_PRINT, 0);
            handled = true;
        });
        std::vector<ShownBox> seen;
        within(
            [&] {
                HWND box = findThreadWindow(hostThread, [&](HWND candidate) {
                    return candidate != window && classOf(candidate) == "#32770" &&
                           IsWindowVisible(candidate) && textOf(candidate) != "Sorvane Printing";
                });
                if (box) {
                    const ShownBox shown = readBox(box);
                    // A window that went while it was read ("Sorvane Printing"
                    // at the end of the print) was no box to answer.
                    if (!IsWindow(box))
                        return handled.load();
                    if (shown.caption != "Print")
                        seen.push_back(shown);
                    SendMessageA(box, WM_COMMAND, IDOK, 0);
                    within([&] { return !IsWindow(box); });
                }
                return handled.load();
            },
            60000);
        if (!handled.load())
            std::abort(); // nothing to join
        sender.join();
        return seen;
    }
};

// No line height: nothing can be placed, so the print ends with a message
// instead of a division by zero or a line drawn at an undefined place.
TEST_F(HostedPrint, AFailedMeasurementEndsThePrint) {
    void** extent = importOf("gdi32", "GetTextExtentPoint32W");
    ASSERT_NE(extent, nullptr) << "GetTextExtentPoint32W is not imported";
    struct Case {
        const char* what;
        void* measure;
    };
    const Case cases[] = {
        {"a failed measurement", reinterpret_cast<void*>(failingExtent)},
        {"a height of 0", reinterpret_cast<void*>(zeroHeightExtent)},
    };
    paste(IDC_RESULT, "one\r\ntwo\r\n");
    for (const Case& failing : cases) {
        DeleteFileA(paperPath().c_str());
        std::vector<ShownBox> seen;
        {
            const Replaced measure(extent, failing.measure);
            seen = print();
        }
        ASSERT_EQ(seen.size(), 1u) << failing.what;
        EXPECT_EQ(seen[0].caption, "Sorvane: GetTextExtentPoint32") << failing.what;
        EXPECT_EQ(seen[0].text, "An error has occured durning printing.") << failing.what;
        EXPECT_EQ(seen[0].owner, nullptr) << failing.what;
        EXPECT_NE(seen[0].icon, nullptr) << failing.what;
        EXPECT_FALSE(FindWindowA("#32770", "Sorvane Printing")) << failing.what;
        EXPECT_TRUE(IsWindowEnabled(window)) << failing.what;
        EXPECT_FALSE(fs::exists(paperPath())) << failing.what << ": the job was not abandoned";
        EXPECT_EQ(engineLiveBlocks(), liveBlocks) << failing.what;
    }
    // And with the measurement back, the same text prints.
    DeleteFileA(paperPath().c_str());
    for (const ShownBox& box : print())
        ADD_FAILURE() << "a message with the measurement back: " << box.caption << ": " << box.text;
    EXPECT_TRUE(fs::exists(paperPath()));
}

// Each page and document call of a two-page print failing in turn: its own
// message, without owner, and the print over after it.
TEST_F(HostedPrint, EveryPageOperationCanFail) {
    struct Case {
        FailingCall call;
        void* replacement;
        const char *caption, *text;
    };
    Case cases[] = {
        {{"StartDocW", 1},
         reinterpret_cast<void*>(startDocFailing),
         "Sorvane: StartDoc",
         "Printing aborted (1234)."},
        {{"StartPage", 1},
         reinterpret_cast<void*>(pageFailing),
         "Sorvane: StartPage",
         "An error has occured during printing (87)."},
        {{"EndPage", 1},
         reinterpret_cast<void*>(pageFailing),
         "Sorvane: EndPage",
         "An error has occured durning printing."},
        {{"StartPage", 2},
         reinterpret_cast<void*>(pageFailing),
         "Sorvane: StartPage",
         "An error has occured durning printing."},
        {{"EndPage", 2},
         reinterpret_cast<void*>(pageFailing),
         "Sorvane: EndPage",
         "An error has occured durning printing."},
        {{"EndDoc", 1},
         reinterpret_cast<void*>(pageFailing),
         "Sorvane: EndDoc",
         "An error has occured durning printing."},
    };
    const PrinterGeometry geometry = geometryOf(paperPrinter);
    ASSERT_GT(geometry.lineHeight, 0);
    std::string twoPages;
    for (int line = 0; line < geometry.linesPerPage() - 6 + 3; ++line)
        twoPages += "line " + std::to_string(line) + "\r\n";
    paste(IDC_RESULT, twoPages);
    for (Case& each : cases) {
        const std::string what =
            std::string(each.call.name) + " call " + std::to_string(each.call.nth);
        void** entry = importOf("gdi32", each.call.name);
        ASSERT_NE(entry, nullptr) << what << " is not imported";
        std::vector<ShownBox> seen;
        {
            const Replaced call(entry, each.replacement);
            each.call.platform = call.replaced();
            failing = &each.call;
            seen = print();
        }
        ASSERT_EQ(seen.size(), 1u) << what;
        EXPECT_EQ(seen[0].caption, each.caption) << what;
        EXPECT_EQ(seen[0].text, each.text) << what;
        EXPECT_EQ(seen[0].owner, nullptr) << what;
        EXPECT_NE(seen[0].icon, nullptr) << what;
        EXPECT_FALSE(FindWindowA("#32770", "Sorvane Printing")) << what;
        EXPECT_TRUE(IsWindowEnabled(window)) << what;
        EXPECT_EQ(engineLiveBlocks(), liveBlocks) << what;
    }
}

// A character of two UTF-16 units (an emoji) at every place near the right
// edge: each printed line ends before it or after it, never between its
// halves, and every unit is drawn once. The paper can't show this (the
// printer's font has no emoji), so what the print hands to TextOutW is read.
TEST_F(HostedPrint, APrintedLineNeverEndsInsideACharacter) {
    const PrinterGeometry geometry = geometryOf(paperPrinter);
    ASSERT_GT(geometry.characterWidth, 0);
    const int perLine = (geometry.width - 5 * geometry.characterWidth) / geometry.characterWidth;
    const std::wstring emoji = L"\U0001F600";
    std::wstring text, units;
    for (int before = perLine - 4; before <= perLine + 1; ++before) {
        const std::wstring line =
            std::wstring(static_cast<std::size_t>(before), L'a') + emoji + emoji + L"b" + emoji;
        text += line + L"\r\n";
        units += line;
    }
    SendMessageW(control(IDC_RESULT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    void** entry = importOf("gdi32", "TextOutW");
    ASSERT_NE(entry, nullptr) << "TextOutW is not imported";
    std::vector<std::wstring> drawn;
    {
        const Replaced draw(entry, reinterpret_cast<void*>(recordingTextOut));
        platformTextOut = draw.replaced();
        drawnTexts = &drawn;
        for (const ShownBox& box : print())
            ADD_FAILURE() << "a message: " << box.caption << ": " << box.text;
    }
    std::wstring joined;
    int besidePair = 0; // printed lines that end right before or after a pair
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const std::wstring& piece = drawn[i];
        ASSERT_FALSE(piece.empty());
        EXPECT_FALSE(isHighSurrogate(piece.back())) << "piece " << i << " ends in half a pair";
        EXPECT_FALSE(isLowSurrogate(piece.front())) << "piece " << i << " starts with half a pair";
        if (isLowSurrogate(piece.back()) ||
            (i + 1 < drawn.size() && isHighSurrogate(drawn[i + 1].front())))
            ++besidePair;
        joined += piece;
    }
    EXPECT_EQ(joined, units) << "a unit was lost or drawn twice";
    EXPECT_GT(drawn.size(), 6u) << "no line was continued";
    EXPECT_GT(besidePair, 0) << "no printed line ended at a pair";
}

} // namespace
