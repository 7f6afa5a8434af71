// What the GUI benchmarks share: the clock, their command line, a folder of
// their own, a window started on a form, and the spread of their rounds' times.
#pragma once

#include "../../tests/gui/driving.h"

#include <optional>
#include <string>
#include <vector>

// Seconds on the performance counter.
double secondsNow();

// Every GUI benchmark is run as NAME SORVANE.EXE ROUNDS ITEM...: sets
// programPath, readies Wine's display and returns ROUNDS; nothing, with usage
// told on standard error, when the line is short.
std::optional<int> startBench(int argc, char** argv, const char* usage);

// A folder in the temporary folder, made at once and removed with all in it at
// the end.
struct BenchFolder {
    explicit BenchFolder(const char* name);
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const fs::path path;
};

// A form text of about size bytes as a browser sends it: no space in it, so
// a box can break the line only where it runs out of room. With broken set,
// a CR LF follows every "&".
std::string formText(std::size_t size, bool broken);

// The argument that names file, in quotes.
std::string quoted(const fs::path& file);

// Sorvane's main window once the program that launch started shows it, or
// null when it did not start or did not show it in time.
HWND shownWindowOf(const Launch& launch, int milliseconds);

// The median, the least and the most of some rounds' times, in milliseconds.
struct Spread {
    double median, least, most;
};
Spread spreadOf(std::vector<double> seconds); // not empty
