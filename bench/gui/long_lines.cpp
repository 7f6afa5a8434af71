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
// Then one-line forms full of TABs, raw and escaped, against the same form
// with "+" in their place.
// Last, pastes typed as Ctrl+V into the source box, of one-line forms of 10
// to 300 KB and the same broken after every field, each followed by Ctrl+Z
// and Ctrl+Z again, in rounds that alternate with the launch of sorvane.exe
// FILE for the same 100 and 300 KB one-line texts; the goals are told beside.
//   long_lines SORVANE.EXE ROUNDS launches      (the launches only)
//   long_lines SORVANE.EXE ROUNDS tabs          (the TAB launches only)
//   long_lines SORVANE.EXE ROUNDS pastes        (the pastes only)
// And a second paste of a 200 KB one-line form at the start of the same
// text, at three window sizes, of even fields and of random ones, against the
// launch of sorvane.exe FILE on the 400 KB that it makes.
//   long_lines SORVANE.EXE ROUNDS repaste       (the second pastes only)
#include "../../resources/resource.h"
#include "gui_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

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

// The letters of an ASCII text.
std::wstring lettersOfText(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Seconds from start until box holds units units and has been drawn, asked
// again and again; the box answers only between two messages of its window's,
// so the first answer with that length comes once the paste or undo is over.
// Negative when it did not come within ten minutes.
double untilHolding(HWND box, std::size_t units, double start) {
    while (secondsNow() - start < 600) {
        DWORD_PTR length = 0;
        if (SendMessageTimeoutW(box, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 600000, &length) &&
            length == units && !GetUpdateRect(box, nullptr, FALSE))
            return secondsNow() - start;
        Sleep(1);
    }
    return -1;
}

// The time from launching sorvane.exe on a file of form to its listing, added
// to times; false when the listing did not come.
bool timeLaunchOf(const std::string& form, const BenchFolder& folder, std::vector<double>* times) {
    const fs::path file = folder.path / "form.txt";
    writeFile(file, form);
    const double took = launchToListing(file, folder.path, 600);
    if (took < 0)
        return false;
    times->push_back(took);
    return true;
}

// The median of some rounds' times, in seconds.
double medianSeconds(const std::vector<double>& seconds) {
    return spreadOf(seconds).median / 1000;
}

struct PasteTiming {
    double paste, undo, redo; // Ctrl+V, Ctrl+Z, Ctrl+Z again; negative when one did not come
};

// Ctrl+V of text into the emptied source box, then Ctrl+Z and Ctrl+Z again,
// all as real keys.
PasteTiming timePaste(HWND window, const std::string& text) {
    HWND box = GetDlgItem(window, IDC_SOURCE);
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    if (!putOnClipboard(lettersOfText(text)) || !giveKeyboard(window, box))
        return {-1, -1, -1};
    PasteTiming timing{};
    double start = secondsNow();
    sendKeys({VK_CONTROL, 'V'});
    timing.paste = untilHolding(box, text.size(), start);
    start = secondsNow();
    sendKeys({VK_CONTROL, 'Z'});
    timing.undo = untilHolding(box, 0, start);
    start = secondsNow();
    sendKeys({VK_CONTROL, 'Z'});
    timing.redo = untilHolding(box, text.size(), start);
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    return timing;
}

// The pastes against their goals. A round is every paste in one window, then
// the launches of the same 100 and 300 KB one-line texts.
int timePasteGoals(const BenchFolder& folder, int rounds) {
    const std::size_t sizes[] = {10, 30, 100, 300};
    struct Times {
        std::vector<double> paste, undo, redo;
    };
    Times pasted[std::size(sizes)][2]; // one line, broken after every field
    std::vector<double> launched[std::size(sizes)];
    for (int round = 0; round < rounds; ++round) {
        {
            Launch launch("", folder.path, folder.path);
            HWND window = shownWindowOf(launch, 60000);
            if (!window) {
                std::fprintf(stderr, "no main window came\n");
                return 1;
            }
            for (std::size_t size = 0; size < std::size(sizes); ++size)
                for (const bool broken : {false, true}) {
                    const PasteTiming timing =
                        timePaste(window, formText(sizes[size] * 1024, broken));
                    if (timing.paste < 0 || timing.undo < 0 || timing.redo < 0) {
                        std::fprintf(stderr, "a paste or its undo did not come\n");
                        return 1;
                    }
                    Times& times = pasted[size][broken];
                    times.paste.push_back(timing.paste);
                    times.undo.push_back(timing.undo);
                    times.redo.push_back(timing.redo);
                }
            SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
            if (launch.exitCode(60000) != 1)
                return 1;
        }
        for (std::size_t size = 0; size < std::size(sizes); ++size)
            if (sizes[size] >= 100 &&
                !timeLaunchOf(formText(sizes[size] * 1024, false), folder, &launched[size]))
                return 1;
    }
    std::printf("\nCtrl+V into the source box, then Ctrl+Z and Ctrl+Z again "
                "(median of %d alternating rounds)\n",
                rounds);
    // The redo does what the paste does, so the two medians differ by noise:
    // within 5 %, or 5 ms of the polling, counts as within the paste's time.
    const auto within = [](double seconds, double paste) {
        return seconds <= paste * 1.05 || seconds <= paste + 0.005;
    };
    std::printf("%-8s %-6s %9s %9s %9s   %s\n", "text", "lines", "Ctrl+V", "Ctrl+Z", "again",
                "goal: each Ctrl+Z within the paste's time (5 % or 5 ms)");
    for (std::size_t size = 0; size < std::size(sizes); ++size)
        for (const bool broken : {false, true}) {
            const Times& times = pasted[size][broken];
            const double paste = medianSeconds(times.paste), undo = medianSeconds(times.undo),
                         redo = medianSeconds(times.redo);
            std::printf("%3zu KB   %-6s %7.3f s %7.3f s %7.3f s   %s\n", sizes[size],
                        broken ? "many" : "one", paste, undo, redo,
                        within(undo, paste) && within(redo, paste) ? "met" : "NOT MET");
        }
    std::printf("\n");
    for (std::size_t size = 0; size < std::size(sizes); ++size) {
        const double oneLine = medianSeconds(pasted[size][0].paste);
        std::printf("%3zu KB one line / broken after every field: %.1f\n", sizes[size],
                    oneLine / medianSeconds(pasted[size][1].paste));
        if (!launched[size].empty())
            std::printf("%3zu KB one line: Ctrl+V %.2f s, sorvane.exe FILE to the listing %.2f s "
                        "(goal: the paste within the launch: %s)\n",
                        sizes[size], oneLine, medianSeconds(launched[size]),
                        oneLine <= medianSeconds(launched[size]) ? "met" : "NOT MET");
    }
    std::fflush(stdout);
    return 0;
}

// A one-line form of whole short fields all of one shape, at least size
// bytes, as a script or a test sends them: p0=vvvvvvvvvv+w&p1=vvvvvvvvvv+w&...
// At the window's first size a line of the box then ends where a field's "&"
// stands in its last column, here and there.
std::string evenFormText(std::size_t size) {
    std::string text;
    for (int field = 0; text.size() < size; ++field) {
        // In steps: "p" + string trips GCC 12's -Wrestrict.
        text += 'p';
        text += std::to_string(field);
        text += "=vvvvvvvvvv+w&";
    }
    return text;
}

// A one-line form of size bytes of fields of made-up lengths and letters.
std::string randomFormText(std::size_t size) {
    std::string text;
    unsigned state = 2027;
    const auto next = [&](unsigned below) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % below;
    };
    for (int field = 0; text.size() < size; ++field) {
        text += 'k';
        text += std::to_string(next(1000));
        text += '=';
        for (unsigned letters = 2 + next(30); letters > 0; --letters)
            text += next(6) == 0 ? '+' : static_cast<char>('a' + next(26));
        text += '&';
    }
    text.resize(size);
    return text;
}

struct Repaste {
    double first, second; // Ctrl+V into the empty box, Ctrl+V again at its start
};

// Ctrl+V of text into the emptied source box, then the caret to its start and
// Ctrl+V again, as real keys: the second paste goes in before a line as long
// as itself.
// Negative times for a paste that did not come.
Repaste timeRepaste(HWND window, const std::string& text) {
    HWND box = GetDlgItem(window, IDC_SOURCE);
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    if (!putOnClipboard(lettersOfText(text)) || !giveKeyboard(window, box))
        return {-1, -1};
    Repaste timing{};
    double start = secondsNow();
    sendKeys({VK_CONTROL, 'V'});
    timing.first = untilHolding(box, text.size(), start);
    SendMessageW(box, EM_SETSEL, 0, 0);
    start = secondsNow();
    sendKeys({VK_CONTROL, 'V'});
    timing.second = untilHolding(box, 2 * text.size(), start);
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    return timing;
}

// A second paste at the start of a 200 KB line, into the window at its first
// size, at 600 x 450 and maximized, of an even form and of a random one,
// against the launch of sorvane.exe FILE on the 400 KB that the box then
// holds. A round is every paste in one window, then the launch.
int timeRepasteGoals(const BenchFolder& folder, int rounds) {
    struct Size {
        const char* name;
        LONG cx, cy; // 0: the first size; -1: maximized
    };
    const Size sizes[] = {{"first size", 0, 0}, {"600 x 450", 600, 450}, {"maximized", -1, -1}};
    struct Form {
        const char* name;
        std::string text;
    };
    const Form forms[] = {{"even", evenFormText(200 * 1000)},
                          {"random", randomFormText(200 * 1000)}};
    std::vector<double> first[std::size(sizes)][std::size(forms)],
        second[std::size(sizes)][std::size(forms)], launched[std::size(forms)];
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t size = 0; size < std::size(sizes); ++size) {
            Launch launch("", folder.path, folder.path);
            HWND window = shownWindowOf(launch, 60000);
            if (!window) {
                std::fprintf(stderr, "no main window came\n");
                return 1;
            }
            if (sizes[size].cx < 0)
                ShowWindowAsync(window, SW_MAXIMIZE);
            else if (sizes[size].cx > 0)
                SetWindowPos(window, nullptr, 0, 0, sizes[size].cx, sizes[size].cy,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (sizes[size].cx < 0 && !within([&] { return IsZoomed(window) != FALSE; }, 10000)) {
                std::fprintf(stderr, "the window did not maximize\n");
                return 1;
            }
            for (std::size_t form = 0; form < std::size(forms); ++form) {
                const Repaste timing = timeRepaste(window, forms[form].text);
                if (timing.first < 0 || timing.second < 0) {
                    std::fprintf(stderr, "a paste did not come\n");
                    return 1;
                }
                first[size][form].push_back(timing.first);
                second[size][form].push_back(timing.second);
            }
            SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
            if (launch.exitCode(60000) != 1)
                return 1;
        }
        for (std::size_t form = 0; form < std::size(forms); ++form)
            if (!timeLaunchOf(forms[form].text + forms[form].text, folder, &launched[form]))
                return 1;
    }
    std::printf("\nCtrl+V of a 200 KB one-line form into the empty source box, then "
                "Ctrl+V again at its start (median of %d alternating rounds)\n",
                rounds);
    std::printf("%-12s %-7s %9s %9s   %s\n", "window", "form", "Ctrl+V", "again",
                "goal: again within the launch of the 400 KB");
    for (std::size_t size = 0; size < std::size(sizes); ++size)
        for (std::size_t form = 0; form < std::size(forms); ++form) {
            const double again = medianSeconds(second[size][form]);
            std::printf("%-12s %-7s %7.2f s %7.2f s   %s\n", sizes[size].name, forms[form].name,
                        medianSeconds(first[size][form]), again,
                        again <= medianSeconds(launched[form]) ? "met" : "NOT MET");
        }
    for (std::size_t form = 0; form < std::size(forms); ++form)
        std::printf("sorvane.exe FILE of the 400 KB %s form to the listing: %.2f s\n",
                    forms[form].name, medianSeconds(launched[form]));
    std::fflush(stdout);
    return 0;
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
    if (std::string(argv[3]) == "pastes")
        return timePasteGoals(folder, rounds);
    if (std::string(argv[3]) == "repaste")
        return timeRepasteGoals(folder, rounds);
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
    if (const int failed = timePasteGoals(folder, rounds))
        return failed;
    return timeRepasteGoals(folder, rounds);
}
