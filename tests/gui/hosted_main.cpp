// The start of the test programs that host Sorvane's windows in their own
// process, in the place of the program's own start-up.
#include "../../shell/shell.h"
#include "driving.h"

HINSTANCE appInstance; // start-up's, which this program stands in for

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    settleWineDisplay();
    appInstance = GetModuleHandleA(nullptr);
    return RUN_ALL_TESTS();
}
