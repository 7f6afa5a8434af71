// The GUI tests of sorvane.exe: the program to start and where to leave the
// screenshot come from the command line.
#include "driving.h"

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: gui_tests SORVANE.EXE UNIX-OUTPUT-FOLDER\n");
        return 2;
    }
    programPath = argv[1];
    unixOutputFolder = argv[2];
    settleWineDisplay();
    return RUN_ALL_TESTS();
}
