// Sorvane's main window hosted on a thread of the test program, for what
// another process cannot reach.
#pragma once

#include "driving.h"

#include <atomic>
#include <thread>

// Each test gets the window with no file to load and TMP set to its own
// folder; at the end the engine's failures made to order and its watch on
// file opens are called off and the window is closed.
class HostedMainWindow : public SorvaneTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Has the window's thread read every event that the window system has
    // queued for it so far. Under load that thread can be kept from them for
    // a long time, and reading stale activation and placement events late
    // moves the window in the Z order.
    void settle() const;

    std::thread host;
    std::atomic<DWORD> hostThread{0};
    long liveBlocks = 0; // the engine's, once the window stands
};
