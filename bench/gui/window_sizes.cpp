// Times, under Wine, how the real sorvane.exe takes a new size.
//
// First, for one-line forms of 100 and 300 KB, and a 100 KB value with no
// place to break (so that both boxes hold a long line): the time from
// launching `sorvane.exe FILE` to the listing, against a maximize and a
// restore of the window holding it, each until the window answers again.
// The goal: a maximize and a restore each within the launch's time. For the
// 100 KB form also the old way, the source box made 200 px wider by itself,
// which lays its whole text out in one go.
//
// Then a box of short lines of 4 to 100 KB resized with the window at once,
// which a drag step costs when such a box follows the pointer.
//
// Last, drags of the border with the window drawn as it goes: the mouse is
// pressed on the sizing corner and moved by steps with SendInput, and each
// step is timed until the window has its new size and answers; the release
// until the boxes are laid out at the end. The goal: every step within
// 100 ms.
//   window_sizes SORVANE.EXE ROUNDS STEPS [drags]   (drags: those alone)
#include "../../resources/resource.h"
#include "gui_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "view=" and a value of size letters and digits with no place to break.
std::string unbrokenValue(std::size_t size) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text = "view=";
    unsigned state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        text += digits[(state >> 16) % 62];
    }
    return text;
}

// Whether the window has handled everything sent to it so far.
bool answers(HWND window, int milliseconds) {
    DWORD_PTR ignored;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &ignored) != 0;
}

// Seconds until the listing stands (Save enabled), the window then in
// *shown; negative when it did not come in time.
double launchToListing(HWND* shown, int seconds) {
    const double start = secondsNow();
    HWND window = nullptr;
    while (secondsNow() - start < seconds) {
        if (!window)
            window = shownMainWindow();
        if (window && IsWindowEnabled(GetDlgItem(window, IDC_SAVE))) {
            *shown = window;
            return secondsNow() - start;
        }
        Sleep(2);
    }
    *shown = window;
    return -1;
}

void close(Launch& launch, HWND window) {
    if (window)
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    launch.exitCode(60000);
}

// A system command sent as the caption's boxes send it, until handled.
double timeCommand(HWND window, WPARAM command) {
    const double start = secondsNow();
    SendMessageA(window, WM_SYSCOMMAND, command, 0);
    answers(window, 600000);
    return secondsNow() - start;
}

struct SizeCase {
    const char* name;
    std::string form;
    bool byItself; // also the source box resized by itself
};

void timeMaximizeAndRestore(const BenchFolder& folder, int rounds) {
    std::printf("%-36s %10s %10s %10s %8s %8s\n", "text", "launch", "maximize", "restore", "max/l",
                "rest/l");
    const SizeCase cases[] = {
        {"form, 100 KB, one line", formText(100 * 1024, false), true},
        {"form, 300 KB, one line", formText(300 * 1024, false), false},
        {"view= + 100 KB unbroken", unbrokenValue(100 * 1024), false},
    };
    for (const SizeCase& sized : cases) {
        const fs::path file = folder.path / "form.txt";
        writeFile(file, sized.form);
        std::vector<double> launches, maximizes, restores;
        double byItself = -1;
        for (int round = 0; round < rounds; ++round) {
            Launch launch(quoted(file), folder.path, folder.path);
            HWND window = nullptr;
            const double took = launchToListing(&window, 600);
            if (took < 0) {
                std::printf("%-36s no listing within 600 s\n", sized.name);
                close(launch, window);
                return;
            }
            launches.push_back(took);
            maximizes.push_back(timeCommand(window, SC_MAXIMIZE));
            restores.push_back(timeCommand(window, SC_RESTORE));
            if (sized.byItself && round == 0) {
                HWND source = GetDlgItem(window, IDC_SOURCE);
                RECT box;
                GetWindowRect(source, &box);
                const double start = secondsNow();
                SetWindowPos(source, nullptr, 0, 0, box.right - box.left + 200,
                             box.bottom - box.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                byItself = secondsNow() - start;
            }
            close(launch, window);
        }
        const Spread launch = spreadOf(launches), maximize = spreadOf(maximizes),
                     restore = spreadOf(restores);
        std::printf("%-36s %8.0f ms %7.0f ms %7.0f ms %8.2f %8.2f   (goal at most 1)\n", sized.name,
                    launch.median, maximize.median, restore.median, maximize.median / launch.median,
                    restore.median / launch.median);
        if (byItself >= 0)
            std::printf("%-36s %8.0f ms   (the source box 200 px wider by itself)\n", "",
                        byItself * 1000);
        std::fflush(stdout);
    }
}

// A box of short lines resized with the window, as a drag step would.
void timeShortLines(const BenchFolder& folder, int rounds) {
    std::printf("\na box of short lines, the window 40 px wider at once\n");
    Launch launch("", folder.path, folder.path);
    HWND window = shownWindowOf(launch, 60000);
    if (!window)
        return;
    HWND result = GetDlgItem(window, IDC_RESULT);
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    for (const int kilobytes : {4, 16, 32, 64, 100}) {
        const std::string text = formText(static_cast<std::size_t>(kilobytes) * 1024, true);
        SendMessageA(result, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round)
            for (const int wider : {40, 0}) {
                const double start = secondsNow();
                SetWindowPos(window, nullptr, 0, 0, width + wider, height,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                times.push_back(secondsNow() - start);
            }
        std::printf("%4d KB of short lines %29.0f ms\n", kilobytes, spreadOf(times).median);
        std::fflush(stdout);
    }
    close(launch, window);
}

// The mouse moved to a point of the screen, and a button pressed or let go.
void mouse(POINT at, DWORD button) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
    SendInput(1, &input, sizeof input);
}

POINT cornerOf(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    for (LONG inside = 1; inside < 8; ++inside)
        if (SendMessageA(window, WM_NCHITTEST, 0,
                         MAKELPARAM(frame.right - inside, frame.bottom - inside)) == HTBOTTOMRIGHT)
            return {frame.right - inside, frame.bottom - inside};
    return {-1, -1};
}

// Drags the corner by steps of 6 px each way and times each until the window
// has its new size and answers; then the release until it answers again.
void timeDrag(const char* name, const std::string& form, const BenchFolder& folder, int steps) {
    const fs::path file = folder.path / "form.txt";
    writeFile(file, form);
    Launch launch(quoted(file), folder.path, folder.path);
    HWND window = nullptr;
    if (launchToListing(&window, 600) < 0) {
        close(launch, window);
        return;
    }
    SetForegroundWindow(window);
    POINT at = cornerOf(window);
    if (at.x < 0) {
        std::printf("%s: no sizing corner\n", name);
        close(launch, window);
        return;
    }
    mouse(at, 0);
    mouse(at, MOUSEEVENTF_LEFTDOWN);
    // Wine's drag loop takes the first move after the press as its start:
    // measured, it sizes nothing for it. The timed steps come after.
    at.x += 1;
    mouse(at, 0);
    Sleep(200);
    answers(window, 30000);
    std::vector<double> times;
    for (int step = 0; step < steps; ++step) {
        RECT before;
        GetWindowRect(window, &before);
        at.x += 6;
        at.y += 6;
        const double start = secondsNow();
        mouse(at, 0);
        while (secondsNow() - start < 30) {
            RECT now;
            GetWindowRect(window, &now);
            if (now.right != before.right && answers(window, 30000))
                break;
            Sleep(1);
        }
        times.push_back(secondsNow() - start);
    }
    const double start = secondsNow();
    mouse(at, MOUSEEVENTF_LEFTUP);
    Sleep(20); // the release reaches the drag's loop, which then ends
    answers(window, 600000);
    const double release = secondsNow() - start;
    const Spread spread = spreadOf(times);
    std::printf("%-36s %5.0f ms %7.0f ms %7.0f ms   (goal every step within 100 ms)\n", name,
                spread.median, spread.most, release * 1000);
    std::fflush(stdout);
    close(launch, window);
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<int> given =
        startBench(argc, argv, "window_sizes SORVANE.EXE ROUNDS STEPS");
    if (!given)
        return 2;
    const int rounds = std::max(1, *given), steps = std::max(1, std::atoi(argv[3]));
    const BenchFolder folder("sorvane-window-sizes");
    if (argc < 5 || std::string(argv[4]) != "drags") {
        timeMaximizeAndRestore(folder, rounds);
        timeShortLines(folder, rounds);
    }

    // Drawn as it goes: every step sizes the window. A program reads the
    // setting once, so it is set before the launches and put back after.
    BOOL fullWindows = FALSE;
    SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &fullWindows, 0);
    SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, SPIF_UPDATEINIFILE);
    std::printf("\n%-36s %8s %10s %10s\n", "a drag of the border, window drawn", "step", "slowest",
                "release");
    timeDrag("form, 100 KB, one line", formText(100 * 1024, false), folder, steps);
    timeDrag("form, 300 KB, one line", formText(300 * 1024, false), folder, steps);
    timeDrag("form, 100 KB, broken after every &", formText(100 * 1024, true), folder, steps);
    timeDrag("form, 12 KB, broken after every &", formText(12 * 1024, true), folder, steps);
    SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, fullWindows, nullptr, SPIF_UPDATEINIFILE);
    return 0;
}
