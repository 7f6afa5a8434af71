// Times how long the two boxes of the real sorvane.exe take to take a text
// that is one long line, under Wine: a WM_SETTEXT of the whole text, as a
// paste or a cook puts it there, and then one key typed at its end. Wine's
// and Windows' word-wrapping edit controls lay a line out in a time that grows
// with the square of its length; this finds from which length that shows.
// The last row has the largest text once more with a line break after every
// field, as bench/gui-cook feeds it, for comparison.
//   long_lines SORVANE.EXE ROUNDS KB...
#include "../../resources/resource.h"
#include "gui_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A form text of about size bytes as a browser sends it: no space in it, so
// the box can break the line only where it runs out of room. With broken set,
// a CR LF follows every "&".
std::string formText(std::size_t size, bool broken) {
    std::string text;
    for (int field = 0; text.size() < size; ++field) {
        text += "field" + std::to_string(field) + "=caf%C3%A9+order+a%26b+the+quick+brown+fox";
        text += broken ? "&\r\n" : "&";
    }
    text.resize(size);
    return text;
}

struct Timing {
    double set;  // WM_SETTEXT of the whole text
    double type; // a key typed at its end
};

Timing timeBox(HWND box, const std::string& text) {
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    double start = secondsNow();
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Timing timing{secondsNow() - start, 0};
    const LRESULT end = SendMessageA(box, WM_GETTEXTLENGTH, 0, 0);
    SendMessageA(box, EM_SETSEL, end, end);
    start = secondsNow();
    SendMessageA(box, WM_CHAR, 'x', 0);
    timing.type = secondsNow() - start;
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<int> given = startBench(argc, argv, "long_lines SORVANE.EXE ROUNDS KB...");
    if (!given)
        return 2;
    const int rounds = std::max(1, *given);
    const BenchFolder folder("sorvane-long-lines");
    Launch launch("", folder.path, folder.path);
    HWND window = shownWindowOf(launch, 60000);
    if (!window) {
        std::fprintf(stderr, "no main window came\n");
        return 1;
    }
    std::printf("%-8s %-10s %-6s %12s %12s\n", "box", "text", "lines", "WM_SETTEXT", "a key typed");
    std::vector<std::pair<std::size_t, bool>> texts;
    for (int i = 3; i < argc; ++i)
        texts.emplace_back(static_cast<std::size_t>(std::atof(argv[i]) * 1024), false);
    texts.emplace_back(texts.back().first, true);
    for (const auto& [size, broken] : texts) {
        const std::string text = formText(size, broken);
        for (const int id : {IDC_SOURCE, IDC_RESULT}) {
            std::vector<double> set, type;
            for (int round = 0; round < rounds; ++round) {
                const Timing timing = timeBox(GetDlgItem(window, id), text);
                set.push_back(timing.set);
                type.push_back(timing.type);
            }
            char kilobytes[32];
            std::snprintf(kilobytes, sizeof kilobytes, "%.0f KB", static_cast<double>(size) / 1024);
            std::printf("%-8s %-10s %-6s %9.0f ms %9.0f ms\n",
                        id == IDC_SOURCE ? "source" : "result", kilobytes, broken ? "many" : "one",
                        spreadOf(set).median, spreadOf(type).median);
            std::fflush(stdout);
        }
    }
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return launch.exitCode() == 1 ? 0 : 1;
}
