// Times a Save in the real sorvane.exe under Wine, for kind 1 (the result
// text to a new file) and kind 4 (the TAB record appended), for each form
// file given: the window loads and cooks the form from its command line, then
// each round opens the Save As dialog, fills it in and presses Save. The time
// runs from the press until the window is back in its own loop, the file
// written; the part until the dialog has gone is told as well.
//   save_click SORVANE.EXE ROUNDS FORM...
#include "../../resources/resource.h"
#include "gui_bench.h"

#include <cstdio>
#include <vector>

namespace {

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
    const std::optional<int> rounds =
        startBench(argc, argv, "save_click SORVANE.EXE ROUNDS FORM...");
    if (!rounds)
        return 2;
    const BenchFolder folder("sorvane-save-click");
    const fs::path tmp = folder.path / "tmp";
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        std::error_code ignored;
        fs::remove_all(folder.path, ignored);
        fs::create_directories(tmp);
        Launch launch(quoted(fs::absolute(argv[i])), folder.path, tmp);
        HWND window = shownWindowOf(launch, 600000);
        if (!window || !within([&] { return !scratchFiles(tmp).empty(); }, 600000)) {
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
            for (int round = 0; round < *rounds; ++round) {
                const fs::path file = folder.path / ("saved" + std::to_string(kind) + "-" +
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
            const Spread spread = spreadOf(saved);
            std::printf("%s: kind %d, %ju bytes: press to saved median %.0f ms (min %.0f, max "
                        "%.0f; dialog gone after %.0f ms), %zu rounds\n",
                        argv[i], kind, expected, spread.median, spread.least, spread.most,
                        spreadOf(gone).median, saved.size());
        }
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
        launch.exitCode();
    }
    return status;
}
