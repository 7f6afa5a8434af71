// url_recorder.exe as the program that opens Internet Shortcut files, for the
// tests of the homepage link: no real browser starts, and the record tells how
// often the shell was asked and with which file.
#pragma once

#include "driving.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Where url_recorder.exe writes the paths it is started with.
fs::path recordFile();

// The lines of the record: one full path a start of the recorder.
std::vector<std::string> recordedStarts();

// Registers url_recorder.exe, which lies beside the test program, for the
// whole run (add it with AddGlobalTestEnvironment); the command it replaces is
// put back at the end.
class RecorderAsBrowser : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;

  private:
    HKEY key = nullptr;
    bool hadCommand = false;
    DWORD oldType = REG_SZ;
    std::string oldCommand;
};
