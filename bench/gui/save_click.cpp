// Times a Save in the real sorvane.exe under Wine, for kind 1 (the result
// text to a new file) and kind 4 (the TAB record appended), for each form
// file given: the window loads and cooks the form from its command line, then
// each round opens the Save As dialog, fills it in and presses Save. The time
// runs from the press until the window is back in its own loop, the file
// written; the part until the dialog has gone is told as well.
//   save_click SORVANE.EXE ROUNDS FORM...
#include "../../resources/resource.h"
#include "../../tests/gui/driving.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double secondsNow() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Timing {
    double saved = -1, dialogGone = -1;
};

// One Save of this kind to a new file; negative times when it did not come
// off or the file does not hold expected bytes.
Timing timeOneSave(HWND window, int kind, const fs::path& file, std::uintmax_t expected) {
    PostMessageA(GetDlgItem(window, IDC_SAVE), BM_CLICK, 0, 0);
    const ShownBox dialog = findBox("Save the Results", 60000);
    if (!dialog.window || !within([&] { return saveTypes(dialog.window).size() == 5; }))
        return {};
    fillSave(dialog.window, kind, file.string());
    Timing timing;
    const double start = secondsNow();
    pressSave(dialog.window);
    while (IsWindow(dialog.window))
        Sleep(0);
    timing.dialogGone = secondsNow() - start;
    SendMessageA(window, WM_NULL, 0, 0); // handled once Save has returned
    timing.saved = secondsNow() - start;
    std::error_code failed;
    if (fs::file_size(file, failed) != expected || failed)
        return {};
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: save_click SORVANE.EXE ROUNDS FORM...\n");
        return 2;
    }
    programPath = argv[1];
    const int rounds = std::atoi(argv[2]);
    settleWineDisplay();
    const fs::path folder = fs::temp_directory_path() / "sorvane-save-click";
    const fs::path tmp = folder / "tmp";
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(tmp);
        std::string argument = "\"";
        argument += fs::absolute(argv[i]).string();
        argument += '"';
        Launch launch(argument, folder, tmp);
        HWND window = nullptr;
        if (!launch.started ||
            !within([&] { return (window = shownMainWindow()) != nullptr; }, 600000) ||
            !within([&] { return !scratchFiles(tmp).empty(); }, 600000)) {
            std::fprintf(stderr, "%s: no window or no cook\n", argv[i]);
            status = 1;
            continue;
        }
        const auto textSize = static_cast<std::uintmax_t>(
            SendDlgItemMessageA(window, IDC_RESULT, WM_GETTEXTLENGTH, 0, 0));
        const std::uintmax_t recordSize = fs::file_size(tmp / scratchFiles(tmp).front());
        for (const int kind : {1, 4}) {
            const std::uintmax_t expected = kind == 1 ? textSize : recordSize;
            std::vector<double> saved, gone;
            for (int round = 0; round < rounds; ++round) {
                const fs::path file = folder / ("saved" + std::to_string(kind) + "-" +
                                                std::to_string(round) + ".txt");
                const Timing timing = timeOneSave(window, kind, file, expected);
                fs::remove(file, ignored);
                if (timing.saved < 0) {
                    std::fprintf(stderr, "%s: kind %d: the save did not come off\n", argv[i], kind);
                    status = 1;
                    break;
                }
                saved.push_back(timing.saved);
                gone.push_back(timing.dialogGone);
            }
            if (saved.empty())
                continue;
            std::sort(saved.begin(), saved.end());
            std::sort(gone.begin(), gone.end());
            std::printf("%s: kind %d, %ju bytes: press to saved median %.0f ms (min %.0f, max "
                        "%.0f; dialog gone after %.0f ms), %zu rounds\n",
                        argv[i], kind, expected, saved[saved.size() / 2] * 1000,
                        saved.front() * 1000, saved.back() * 1000, gone[gone.size() / 2] * 1000,
                        saved.size());
        }
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
        launch.exitCode();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
