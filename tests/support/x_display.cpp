// Xvfb for the window tests, and the few Xlib calls they need to look at and
// act on a window as a user and a window manager would.
#include "support/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Display* as_display(void* d) { return static_cast<Display*>(d); }

// Looks for a window titled `title` below `parent`, depth first.
Window find_titled(Display* d, Window parent, const std::string& title) {
  char* name = nullptr;
  // The window itself is tested before its children, and part of its title is enough to match.
  if (XFetchName(d, parent, &name) && name) {
    const bool match = std::strstr(name, title.c_str()) != nullptr;
    XFree(name);
    if (match) return parent;
  }
  Window root, up, *children = nullptr;
  unsigned int count = 0;
  // A window that vanished during the walk ends only its own branch, because the search goes on
  // with its siblings.
  if (!XQueryTree(d, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = find_titled(d, children[i], title);
  if (children) XFree(children);
  return found;
}

// Xlib's default handler ends the process on a protocol error. With this one the failed call
// returns and its result tells the caller.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// The D-Bus library SDL uses keeps a buffer until dbus_shutdown, which SDL
// leaves to the application: not a leak of ours.
const char* const kLeaksNotOurs = "leak:libdbus-1.so\n";

// The leak checker of the sanitizer builds asks for these at start.
extern "C" const char* __lsan_default_suppressions() { return kLeaksNotOurs; }

XDisplay::~XDisplay() {
  if (display_) XCloseDisplay(as_display(display_));
  // A failed fork leaves -1 here, and kill with -1 would signal every process it may reach. A
  // server whose start failed later on is still stopped here, and waitpid keeps it from staying a
  // zombie.
  if (server_pid_ > 0) {
    kill(server_pid_, SIGTERM);
    int status;
    waitpid(server_pid_, &status, 0);
    unsetenv("DISPLAY");
  }
  if (!suppressions_.empty()) {
    std::remove(suppressions_.c_str());
    unsetenv("LSAN_OPTIONS");
  }
}

bool XDisplay::start(int width, int height, std::string* why) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) {
    *why = "Xvfb is not installed (Debian package xvfb)";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe";
    return false;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  server_pid_ = fork();
  if (server_pid_ == 0) {
    // The write end stays open across exec, because Xvfb is given its number to report on.
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and the buffered output copied
    // from the parent.
    _exit(127);
  }
  // The parent's copy of the write end must go, or a dying Xvfb would never show as end of file
  // and the poll would wait out its full time.
  close(fds[1]);
  if (server_pid_ < 0) {
    close(fds[0]);
    *why = "cannot start Xvfb";
    return false;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The 15 seconds apply to each byte anew. A newline, end of file or a timeout ends the loop, so
  // "99" and a newline give display ":99", while an Xvfb that died early leaves the number empty.
  while (poll(&p, 1, 15000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    *why = "Xvfb gave no display number";
    return false;
  }
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
  // The program started by the tests gets the same leak suppressions.
  suppressions_ = "/tmp/corvane-lsan-" + std::to_string(getpid()) + ".txt";
  if (FILE* f = std::fopen(suppressions_.c_str(), "w")) {
    std::fputs(kLeaksNotOurs, f);
    std::fclose(f);
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions_).c_str(), 1);
  }
  setenv("SDL_VIDEODRIVER", "x11", 1);
  if (!connect()) {
    *why = "cannot connect to Xvfb on " + name_;
    return false;
  }
  return true;
}

bool XDisplay::connect() {
  display_ = XOpenDisplay(name_.c_str());
  // The handler holds for the whole process, not just for this connection.
  if (display_) XSetErrorHandler(ignore_x_errors);  // a window may go away under us
  return display_ != nullptr;
}

unsigned long XDisplay::find_window(const std::string& title) {
  if (!display_) return 0;
  Display* d = as_display(display_);
  XSync(d, False);
  return find_titled(d, DefaultRootWindow(d), title);
}

pc::Picture XDisplay::screenshot(unsigned long window) {
  pc::Picture picture;
  if (!display_ || !window) return picture;
  Display* d = as_display(display_);
  XSync(d, False);
  XWindowAttributes attributes;
  // XGetImage fails on a window that is not viewable, so such a window gives the empty picture, as
  // every failure here does. The size is set only once the image has been read.
  if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return picture;
  XImage* image = XGetImage(d, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                            ZPixmap);
  if (!image) return picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
  // Frees the pixel data along with the image.
  XDestroyImage(image);
  return picture;
}

void XDisplay::close_window(unsigned long window) {
  if (!display_ || !window) return;
  // This only asks: the program receives a WM_PROTOCOLS message and decides for itself whether to
  // close. Format 32 means that the data is read as longs.
  Display* d = as_display(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
  // No reply is awaited, so without the flush the event could stay in Xlib's buffer.
  XFlush(d);
}

bool XDisplay::pointer(unsigned long window, int* x, int* y) {
  if (!display_ || !window) return false;
  Display* d = as_display(display_);
  Window root, child;
  int root_x, root_y;
  unsigned int mask;
  return XQueryPointer(d, window, &root, &child, &root_x, &root_y, x, y, &mask);
}

void XDisplay::move_pointer(unsigned long window, int x, int y) {
  if (!display_ || !window) return;
  Display* d = as_display(display_);
  // With None as the source window the pointer moves wherever it was before, and x and y count
  // from the window's own corner.
  XWarpPointer(d, None, window, 0, 0, 0, 0, x, y);
  XFlush(d);
}

void XDisplay::resize_window(unsigned long window, int width, int height) {
  if (!display_ || !window) return;
  Display* d = as_display(display_);
  // XGetImage needs the window's whole area within the screen, so a window left partly outside
  // could not be read by screenshot.
  XMoveResizeWindow(d, window, 0, 0, unsigned(width), unsigned(height));  // all of it on the screen
  XFlush(d);
}

int differing_pixels(const pc::Picture& picture, const pc::Picture& shot, int factor, int x0, int y0,
                     std::string* first, PictureArea skip) {
  // Counts screen pixels, not picture pixels: at factor 3 one wrong picture pixel can add up to 9.
  int count = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (skip.contains(x, y)) continue;
      const uint32_t want = picture.at(x, y);
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          // Each picture pixel covers a square of factor by factor. With factor 3 at (10, 20),
          // picture pixel (2, 1) covers columns 16 to 18 and rows 23 to 25 of the screenshot.
          const int sx = x0 + x * factor + dx, sy = y0 + y * factor + dy;
          // A place outside the screenshot reads as 0xFFFFFFFF, which no 0xRRGGBB colour equals,
          // so a cut-off or empty screenshot counts as different instead of being passed over.
          const uint32_t got = sx >= 0 && sy >= 0 && sx < shot.width && sy < shot.height ? shot.at(sx, sy) : ~0u;
          if (got == want) continue;
          // Only the first difference is described, in picture coordinates. Without one the string
          // keeps what it held, and a null pointer just asks for the count.
          if (count++ == 0 && first) {
            char text[96];
            std::snprintf(text, sizeof text, "picture (%d, %d) is %06X, the window shows %06X", x, y, want, got);
            *first = text;
          }
        }
      }
    }
  }
  return count;
}
