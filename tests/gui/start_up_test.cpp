// One copy of Sorvane at a time: a second launch hands its file over and ends.
#include "../../resources/resource.h"
#include "driving.h"

namespace {

using StartUp = SorvaneTest;

TEST_F(StartUp, ASecondLaunchHandsItsFileToTheRunningWindow) {
    writeFile(folder / "form.txt", "q=x%26y");
    Launch first("", folder, tmp);
    start(first);
    const OtherWindow other;
    SetForegroundWindow(other.handle());
    ASSERT_TRUE(within([&] { return GetForegroundWindow() == other.handle(); }));
    // A relative name is found in the running copy's folder, not the sender's.
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    Launch second("form.txt", elsewhere, tmp);
    // The sender waits for the load and the cook, so both stand when it ends.
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(text(IDC_SOURCE), "q=x%26y");
    EXPECT_EQ(text(IDC_RESULT), "q:  x&y\r\n");
    EXPECT_EQ(GetForegroundWindow(), window) << "the running window comes to the front";
    exitWith(first);
}

TEST_F(StartUp, ASecondLaunchWithoutAFileChangesNothing) {
    Launch first("", folder, tmp);
    start(first);
    paste(IDC_SOURCE, "kept");
    const OtherWindow other;
    SetForegroundWindow(other.handle());
    ASSERT_TRUE(within([&] { return GetForegroundWindow() == other.handle(); }));
    Launch second("", folder, tmp);
    EXPECT_EQ(second.exitCode(), 0) << "no argument";
    // One character is no path: neither copy opens it.
    writeFile(folder / "x", "x=1");
    Launch oneCharacter("x", folder, tmp);
    EXPECT_EQ(oneCharacter.exitCode(), 0) << "a one-character argument";
    EXPECT_EQ(text(IDC_SOURCE), "kept");
    EXPECT_EQ(text(IDC_RESULT), "");
    // Now and then Wine hands the foreground to its desktop window as one of the
    // short-lived launches ends; what matters is that Sorvane's did not take it.
    EXPECT_NE(GetForegroundWindow(), window) << "the running window came to the front";
    exitWith(first);
    // Once the first has closed, a launch is a first instance again, and it
    // does not open a one-character argument either.
    Launch again("x", folder, tmp);
    start(again);
    EXPECT_EQ(text(IDC_SOURCE), "");
    exitWith(again);
}

} // namespace
