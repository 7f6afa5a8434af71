/*
 * Gives the GUI benchmarks their setup, form texts and timing figures. Each main calls startBench
 * first, so programPath and the display are set before any Launch. Times stay in seconds until
 * spreadOf turns them into milliseconds.
 */
#include "gui_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

double secondsNow() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::optional<int> startBench(int argc, char** argv, const char* usage) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return std::nullopt;
    }
    programPath = argv[1];
    // atoi gives 0 for a word that is no number; long_lines raises that to 1.
    const int rounds = std::atoi(argv[2]);
    settleWineDisplay();
    return rounds;
}

BenchFolder::BenchFolder(const char* name) : path(fs::temp_directory_path() / name) {
    fs::create_directories(path);
}

BenchFolder::~BenchFolder() {
    // The error_code overload reports a failed removal without throwing from the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string formText(std::size_t size, bool broken) {
    std::string text;
    for (int field = 0; text.size() < size; ++field) {
        text += "field" + std::to_string(field) + "=caf%C3%A9+order+a%26b+the+quick+brown+fox";
        text += broken ? "&\r\n" : "&";
    }
    // The loop ends at or past size, so this cuts the last field, perhaps inside an escape.
    text.resize(size);
    return text;
}

std::string quoted(const fs::path& file) {
    // Built up in steps: "\"" + string trips GCC 12's -Wrestrict.
    std::string argument = "\"";
    argument += file.string();
    argument += '"';
    return argument;
}

HWND shownWindowOf(const Launch& launch, int milliseconds) {
    HWND window = nullptr;
    if (!launch.started ||
        !within([&] { return (window = shownMainWindow()) != nullptr; }, milliseconds))
        return nullptr;
    return window;
}

Spread spreadOf(std::vector<double> seconds) {
    // An even count takes the upper middle: of four times, index 2.
    std::sort(seconds.begin(), seconds.end());
    return {seconds[seconds.size() / 2] * 1000, seconds.front() * 1000, seconds.back() * 1000};
}
