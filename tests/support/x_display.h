// An X display of its own for the window tests: Xvfb started on a free display
// number (DISPLAY set to it for this process and its children, SDL told to use
// its x11 driver), screenshots of a window read back with XGetImage, the close
// button of a window pressed (WM_DELETE_WINDOW), and the pointer's position.
// Where Xvfb cannot be started the tests skip, saying why.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pc/png_file.h"

// What the leak checker of the sanitizer builds is told to ignore in a program
// that starts SDL (leaks of the libraries SDL loads, not ours).
extern const char* const kLeaksNotOurs;

class XDisplay {
 public:
  XDisplay() = default;
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Starts Xvfb with a screen of width x height; false with the reason.
  bool start(int width, int height, std::string* why);

  // The window whose title contains `title`, 0 when there is none (yet).
  unsigned long find_window(const std::string& title);
  // The window's contents as 0xRRGGBB pixels; empty when it cannot be read.
  pc::Picture screenshot(unsigned long window);
  // What the window manager sends when the user closes the window.
  void close_window(unsigned long window);
  // The pointer's position relative to the window, and moving it there as the
  // user's hand would (the window gets the motion).
  bool pointer(unsigned long window, int* x, int* y);
  void move_pointer(unsigned long window, int x, int y);
  // The window made this size, as a user dragging its border would.
  void resize_window(unsigned long window, int width, int height);

  const std::string& name() const { return name_; }

 private:
  bool connect();

  int server_pid_ = -1;
  std::string name_;
  std::string suppressions_;  // the leak checker's file for the programs started
  void* display_ = nullptr;  // Display*, kept out of this header
};

// A test fixture with the display started, or the test skipped with the reason.
class XDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!x_.start(1280, 1024, &why)) GTEST_SKIP() << "no X display for the window tests: " << why;
  }
  XDisplay x_;
};

// A rectangle of a picture, in its pixels.
struct PictureArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// Compares a picture with a window's screenshot showing it scaled by `factor` at
// (x0, y0), leaving out the area `skip` of the picture; returns the number of
// pixels that differ, the first in `first`.
int differing_pixels(const pc::Picture& picture, const pc::Picture& shot, int factor, int x0, int y0,
                     std::string* first, PictureArea skip = {});
