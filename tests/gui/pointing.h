// Real clicks and keys on a window named by its caption, through the X server,
// and the points of a window to click.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// Gives the X input focus to the first window whose name matches the
// extended regular expression name, then runs xdotool with the words.
::testing::AssertionResult xdotoolOn(const std::string& name, const std::string& words);

// The centre of a window on the screen.
POINT centreOf(HWND window);

// A screen point inside the close box of a window's caption, or -1, -1.
POINT closeBoxOf(HWND window);
// The same for the caption's button that WM_NCHITTEST names hit (HTMAXBUTTON).
POINT captionButtonOf(HWND window, LRESULT hit);

// A screen point on the bottom right corner of a window's sizing border, or
// -1, -1 when it has none.
POINT sizingCornerOf(HWND window);

// "mousemove X Y click 1" and the like, for xdotoolOn.
std::string clickAt(POINT at, const std::string& click = "click 1");

// Drags the bottom right corner of the sizing border of window (named name
// for xdotoolOn) by dx, dy, as a user does: the button pressed, then, once
// the window's thread is in its sizing loop, the move, and with release the
// button let go. A move that came before the loop had begun would be lost.
::testing::AssertionResult dragCorner(HWND window, const std::string& name, LONG dx, LONG dy,
                                      bool release = true);
