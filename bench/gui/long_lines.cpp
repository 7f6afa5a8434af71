// Times, under Wine, long lines in the two boxes of the real sorvane.exe.
//
// First, how long a box takes to take a text that is one long line by a
// WM_SETTEXT of the whole text, as a paste puts it there, and then one key
// typed at its end. Wine's and Windows' word-wrapping edit controls lay a line
// out in a time that grows with the square of its length; this finds from
// which length that shows. The last row has the largest text once more with a
// line break after every field, for comparison.
//
// Then the time from launching `sorvane.exe FILE` to the listing standing in
// the result box, for one-line forms, the same forms broken after every "&",
// and values with no place to break: a base64 token and one letter repeated.
// Each is the median of ROUNDS launches, of fewer (said so) for the slowest.
//   long_lines SORVANE.EXE ROUNDS KB...
// Last, one-line forms full of TABs, raw and escaped, against the same form
// with "+" in their place.
//   long_lines SORVANE.EXE ROUNDS launches      (the launches only)
//   long_lines SORVANE.EXE ROUNDS tabs          (the TAB launches only)
#include "../../resources/resource.h"
#include "gui_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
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

// A one-line form of about size bytes whose values are all letters of two
// and three bytes in UTF-8 (Latin, Cyrillic, Chinese), escaped; whole fields
// only, so that no escape is cut.
std::string utf8FormText(std::size_t size) {
    std::string text;
    for (int field = 0;; ++field) {
        const std::string next =
            "field" + std::to_string(field) +
            "=%C3%A9t%C3%A9+%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82+%E4%BD%A0%E5%A5%BD%E4%B8%96&";
        if (text.size() + next.size() > size)
            return text;
        text += next;
    }
}

// The base64 text of size bytes of made-up data, URL-encoded as a browser
// sends it ("+" and "/" escaped).
std::string base64Value(std::size_t size) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    unsigned state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        const char digit = digits[(state >> 16) & 63];
        text += digit == '+' ? "%2B" : digit == '/' ? "%2F" : std::string(1, digit);
    }
    return text;
}

// One letter, escaped, repeated: a value with no place to break at all, in
// the source box as in the result box.
std::string letterRun(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "%41";
    return text;
}

// Launches sorvane.exe on file and returns the seconds until the listing
// stands in the result box (Save is enabled once the whole cook is over), or
// a negative number when it did not come within the time.
double launchToListing(const fs::path& file, const fs::path& folder, int seconds) {
    const double start = secondsNow();
    Launch launch(quoted(file), folder, folder);
    HWND window = nullptr;
    double took = -1;
    while (secondsNow() - start < seconds) {
        if (!window)
            window = shownMainWindow();
        if (window && IsWindowEnabled(GetDlgItem(window, IDC_SAVE))) {
            took = secondsNow() - start;
            break;
        }
        Sleep(2);
    }
    if (window) {
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
        launch.exitCode(seconds * 1000);
    }
    return took;
}

struct LaunchCase {
    const char* name;
    std::string form;
};

// The median launch time of a case in seconds; a case slower than a minute
// is run three times at most. Negative when it did not come in time.
double timeLaunches(const LaunchCase& form, const BenchFolder& folder, int rounds) {
    const fs::path file = folder.path / "form.txt";
    writeFile(file, form.form);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const double took = launchToListing(file, folder.path, 600);
        if (took < 0)
            return -1;
        times.push_back(took);
        if (took > 60 && times.size() >= 3)
            break;
    }
    const double median = spreadOf(times).median / 1000;
    std::printf("%-44s %8.2f s  (median of %zu)\n", form.name, median, times.size());
    std::fflush(stdout);
    return median;
}

void timeLaunchGoals(const BenchFolder& folder, int rounds) {
    std::printf("\nfrom launching sorvane.exe FILE to the listing in the result box\n");
    const LaunchCase cases[] = {
        {"form, 100 KB, one line", formText(100 * 1024, false)},
        {"form, 100 KB, broken after every &", formText(100 * 1024, true)},
        {"form, 300 KB, one line", formText(300 * 1024, false)},
        {"form, 300 KB, broken after every &", formText(300 * 1024, true)},
        {"view= + URL-encoded 34 KB base64", "view=" + base64Value(34 * 1024)},
        {"data= + 34,000 x %41", "data=" + letterRun(34000)},
        {"view= + URL-encoded 100 KB base64", "view=" + base64Value(100 * 1024)},
        {"data= + 100,000 x %41", "data=" + letterRun(100000)},
        {"form, 100 KB, one line, UTF-8 values", utf8FormText(100 * 1024)},
    };
    double took[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i)
        took[i] = timeLaunches(cases[i], folder, rounds);
    const auto ratio = [&](const char* what, std::size_t slow, std::size_t fast, double goal) {
        if (took[slow] > 0 && took[fast] > 0)
            std::printf("%-44s %8.2f    (goal at most %.1f)\n", what, took[slow] / took[fast],
                        goal);
    };
    std::printf("\n");
    ratio("100 KB one line / broken", 0, 1, 1.5);
    ratio("300 KB one line / broken", 2, 3, 1.5);
    ratio("34 KB base64 / 100 KB broken", 4, 1, 2.0);
    ratio("100 KB one line, UTF-8 / ASCII", 8, 0, 1.2);
    const auto below = [&](const char* what, std::size_t index, double goal) {
        if (took[index] > 0)
            std::printf("%-44s %8.2f s  (goal below %.0f s)\n", what, took[index], goal);
        else
            std::printf("%-44s  over 600 s (goal below %.0f s)\n", what, goal);
    };
    below("34,000 x %41", 5, 3);
    below("100 KB base64 value", 6, 10);
    below("100,000 x %41", 7, 10);
}

// "a=" and count times separator and "x": raw TABs as a form copied from a
// log or a spreadsheet brings them, escaped TABs, and "+" to compare with.
std::string separatedLetters(const char* separator, int count) {
    std::string text = "a=";
    for (int i = 0; i < count; ++i)
        text += std::string(separator) + "x";
    return text;
}

// TABs measured against the same text with "+": in the source box (raw), and
// in the listing (escaped, so that the cook puts them there).
void timeTabGoals(const BenchFolder& folder, int rounds) {
    std::printf("\nfrom launching sorvane.exe FILE to the listing, TABs\n");
    const LaunchCase cases[] = {
        {"a= + 3000 x (+ x)", separatedLetters("+", 3000)},
        {"a= + 3000 x (raw TAB x), one line", separatedLetters("\t", 3000)},
        {"a= + 3000 x (%09 x)", separatedLetters("%09", 3000)},
    };
    double took[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i)
        took[i] = timeLaunches(cases[i], folder, rounds);
    std::printf("\n");
    for (std::size_t i = 1; i < std::size(cases); ++i)
        if (took[i] > 0 && took[0] > 0)
            std::printf("%-44s %8.2f    (goal at most 2.0)\n",
                        (std::string(i == 1 ? "raw TABs" : "escaped TABs") + " / +").c_str(),
                        took[i] / took[0]);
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
    if (std::string(argv[3]) == "launches") {
        timeLaunchGoals(folder, rounds);
        timeTabGoals(folder, rounds);
        return 0;
    }
    if (std::string(argv[3]) == "tabs") {
        timeTabGoals(folder, rounds);
        return 0;
    }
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
    if (launch.exitCode() != 1)
        return 1;
    timeLaunchGoals(folder, rounds);
    timeTabGoals(folder, rounds);
    return 0;
}
