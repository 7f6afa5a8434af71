// Times the Print command of the real sorvane.exe under Wine, on the tests'
// printer that prints PostScript to a file: from OK in the Print dialog to the
// end of the print, for the listing that each form file given cooks into.
//   print_click SORVANE.EXE ROUNDS FORM...
// SORVANE_ADD_PRINTERS names the printers' setup program (tests/gui/paper.h).
#include "../../resources/resource.h"
#include "../../tests/gui/paper.h"
#include "gui_bench.h"

#include <winspool.h>

#include <cstdio>
#include <vector>

namespace {

struct Round {
    double seconds = -1;
    std::size_t listing = 0, lines = 0, pages = 0;
};

// One round: a fresh window that loads and cooks the form; Print, OK, and the
// time until the window is enabled again with "Sorvane Printing" gone.
Round timeOnePrint(const fs::path& form, const fs::path& folder) {
    Round round;
    Launch launch(quoted(form), folder, folder);
    HWND window = shownWindowOf(launch, 600000);
    if (!window)
        return round;
    const std::string listing = textOf(GetDlgItem(window, IDC_RESULT));
    round.listing = listing.size();
    for (std::size_t at = 0; (at = listing.find("\r\n", at)) != std::string::npos; at += 2)
        ++round.lines;
    DeleteFileA(paperPath().c_str());
    PostMessageA(window, WM_COMMAND, IDC_PRINT, 0);
    const ShownBox dialog = findBox("Print");
    if (!dialog.window)
        return round;
    const double start = secondsNow();
    PostMessageA(dialog.window, WM_COMMAND, IDOK, 0);
    // The window thread answers no message between the Print dialog and
    // "Sorvane Printing"; once it answers with neither up, the print is over.
    const bool ended = within(
        [&] {
            DWORD_PTR ignored = 0;
            return !FindWindowA("#32770", "Print") &&
                   SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &ignored) &&
                   !FindWindowA("#32770", "Sorvane Printing") && IsWindowEnabled(window);
        },
        600000);
    const double seconds = secondsNow() - start;
    const std::string paper = readFile(paperPath());
    for (std::size_t at = 0; (at = paper.find("%%Page: ", at)) != std::string::npos; ++at)
        ++round.pages;
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    launch.exitCode();
    if (ended && round.pages > 0)
        round.seconds = seconds;
    return round;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<int> rounds =
        startBench(argc, argv, "print_click SORVANE.EXE ROUNDS FORM...");
    if (!rounds)
        return 2;
    if (!SetDefaultPrinterA(paperPrinter)) {
        std::fprintf(stderr, "no printer \"%s\"\n", paperPrinter);
        return 1;
    }
    const BenchFolder folder("sorvane-print-click");
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        std::vector<double> times;
        Round last;
        for (int round = 0; round < *rounds; ++round) {
            last = timeOnePrint(argv[i], folder.path);
            if (last.seconds < 0) {
                std::fprintf(stderr, "%s: the print did not end\n", argv[i]);
                status = 1;
                break;
            }
            times.push_back(last.seconds);
        }
        if (times.empty())
            continue;
        const Spread spread = spreadOf(times);
        std::printf("listing %7zu bytes, %6zu lines, %4zu pages: OK to end of print median "
                    "%6.0f ms (min %.0f, max %.0f, %zu rounds), %.1f us a byte\n",
                    last.listing, last.lines, last.pages, spread.median, spread.least, spread.most,
                    times.size(), spread.median * 1000 / double(last.listing));
    }
    return status;
}
