// Times a click on "Cook it!" in the real sorvane.exe, from the click to the
// listing standing in the result box, for each form file given. The click is
// a sent BM_CLICK: it returns once the cook has run to its end. Each round
// also tells, on standard error, how long the start with the file took.
//   cook_click SORVANE.EXE ROUNDS FORM...
#include "../../resources/resource.h"
#include "gui_bench.h"

#include <cstdio>
#include <vector>

namespace {

// One round: a fresh window that loads the form from its command line and
// cooks it; then a key typed in the result box, which enables Cook again, and
// the timed click. Negative when the window or the listing did not come.
double timeOneCook(const fs::path& form, const fs::path& folder, std::size_t* listingSize) {
    const double loadStart = secondsNow();
    Launch launch(quoted(form), folder, folder);
    HWND window = shownWindowOf(launch, 600000);
    if (!window)
        return -1;
    std::fprintf(stderr, "  start, load and first cook: %.0f ms\n",
                 (secondsNow() - loadStart) * 1000);
    HWND cook = GetDlgItem(window, IDC_COOK);
    SendDlgItemMessageA(window, IDC_RESULT, WM_CHAR, 'x', 0);
    if (!within([&] { return IsWindowEnabled(cook) != FALSE; }))
        return -1; // a disabled Cook ignores the click
    const double start = secondsNow();
    SendMessageA(cook, BM_CLICK, 0, 0);
    const double seconds = secondsNow() - start;
    std::fprintf(stderr, "  click to listing: %.0f ms\n", seconds * 1000);
    *listingSize =
        static_cast<std::size_t>(SendDlgItemMessageA(window, IDC_RESULT, WM_GETTEXTLENGTH, 0, 0));
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    launch.exitCode();
    return *listingSize ? seconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<int> rounds =
        startBench(argc, argv, "cook_click SORVANE.EXE ROUNDS FORM...");
    if (!rounds)
        return 2;
    const BenchFolder folder("sorvane-cook-click");
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        const std::uintmax_t formSize = fs::file_size(argv[i]);
        std::vector<double> times;
        std::size_t listingSize = 0;
        for (int round = 0; round < *rounds; ++round) {
            const double seconds = timeOneCook(argv[i], folder.path, &listingSize);
            if (seconds < 0) {
                std::fprintf(stderr, "%s: no listing came\n", argv[i]);
                status = 1;
                break;
            }
            times.push_back(seconds);
        }
        if (times.empty())
            continue;
        const Spread spread = spreadOf(times);
        std::printf("%s: %zu bytes, listing %zu bytes: click to listing median %.0f ms "
                    "(min %.0f, max %.0f, %zu rounds)\n",
                    argv[i], static_cast<std::size_t>(formSize), listingSize, spread.median,
                    spread.least, spread.most, times.size());
    }
    return status;
}
