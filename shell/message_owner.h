// Which window a message of the main window is shown over.
#pragma once

#include <windows.h>

// A message box disables its owner while it stands and enables it again when
// it closes, whatever state it found it in. A message that concerns window
// therefore goes over window itself while window takes input, and otherwise,
// while a box of window's own (the About box, a common dialog, "Sorvane
// Printing", another message) has disabled it, over the box that the user
// works in: that box then has the keyboard back afterwards, and window stays
// disabled until its own box is over. With no such box, the message has no
// owner, and enables nothing when it closes.
HWND messageOwner(HWND window);
