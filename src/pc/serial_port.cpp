// The host serial port: a tty device in raw mode through termios2, whose
// BOTHER speeds run the line at any number of baud, locked with flock and
// TIOCEXCL while open; non-blocking reads and a bounded wait for input. The
// only place of the program that knows the host's terminal interface.
// <asm/termbits.h> is the kernel's own termios: glibc's <termios.h> cannot be
// included beside it, so the drain and flush are their ioctls here.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "pc/pc.h"
#include "pc/serial.h"
#include "pc/serial_guard.h"

namespace pc {

namespace {

std::string chosen_device;

int configure(int fd, int speed, char parity, int data_bits, int stop_bits) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return -1;
  // Raw: no input or output processing, no echo, no signals, no flow control.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | IGNPAR);
  // Errors checked, neither ignored nor marked: such a character reads as 0.
  // The check covers framing errors too, so it is on whatever the parity.
  t.c_iflag |= INPCK;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS | CBAUD |
                                      (CBAUD << IBSHIFT));
  t.c_cflag |= CLOCAL | CREAD;
  switch (data_bits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (stop_bits == 2) t.c_cflag |= CSTOPB;
  if (parity == 'E' || parity == 'O') {
    t.c_cflag |= PARENB;
    if (parity == 'O') t.c_cflag |= PARODD;
  }
  // The speed in baud, input and output alike.
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(speed > 0 ? speed : 1);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return ioctl(fd, TCSETS2, &t) == 0 ? 0 : -1;
}

}  // namespace

const char* serial_device_path() {
  for (const char* variable : {"CORVANE_INSTRUMENT", "CORVANE_SERIAL"}) {
    const char* path = std::getenv(variable);
    if (path && *path) return path;
  }
  return chosen_device.empty() ? kDefaultSerialDevice : chosen_device.c_str();
}

void choose_serial_device(const char* path) { chosen_device = path ? path : ""; }

const char* chosen_serial_device() { return chosen_device.c_str(); }

bool serial_device_overridden() {
  const char* instrument = std::getenv("CORVANE_INSTRUMENT");
  const char* path = std::getenv("CORVANE_SERIAL");
  return (instrument && *instrument) || (path && *path);
}

int serial_open(const char* path, int speed, char parity, int data_bits, int stop_bits) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  // A port made exclusive by another program refuses this open with EBUSY.
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!isatty(fd)) {
    ::close(fd);
    errno = ENOTTY;
    return -1;
  }
  // The lock keeps out the openers that TIOCEXCL lets through (root).
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  // Another program that made the port exclusive without a lock (a modem
  // manager) still holds it: root's open got through, but the port is busy.
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
    flock(fd, LOCK_UN);
    ::close(fd);
    errno = EBUSY;
    return -1;
  }
  if (ioctl(fd, TIOCEXCL) != 0 || configure(fd, speed, parity, data_bits, stop_bits) != 0) {
    const int saved = errno;
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    ::close(fd);
    errno = saved;
    return -1;
  }
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);  // a pseudo-terminal has none: ignored
  // A fatal signal while the port is open leaves it free for the next opener.
  guard_serial_port(fd);
  return fd;
}

int serial_set_line(int port, int speed, char parity, int data_bits, int stop_bits) {
  if (port < 0) return -1;
  // Let what was sent at the old speed leave the line first (tcdrain).
  ioctl(port, TCSBRK, 1);
  return configure(port, speed, parity, data_bits, stop_bits);
}

void serial_discard_input(int port) {
  if (port >= 0) ioctl(port, TCFLSH, TCIFLUSH);
}

size_t serial_read(int port, uint8_t* out, size_t size) {
  if (port < 0 || size == 0) return 0;
  const ssize_t n = ::read(port, out, size);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

int serial_write(int port, uint8_t byte) {
  if (port < 0) return -1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const ssize_t n = ::write(port, &byte, 1);
    if (n == 1) return 0;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    pollfd p{port, POLLOUT, 0};
    poll(&p, 1, 10);
  }
  return -1;
}

bool serial_wait_readable(int port, int milliseconds) {
  present();
  if (port < 0) return false;
  pollfd p{port, POLLIN, 0};
  return poll(&p, 1, milliseconds) > 0 && (p.revents & POLLIN);
}

uint8_t serial_modem_status(int port) {
  int lines = 0;
  if (port < 0 || ioctl(port, TIOCMGET, &lines) != 0) return 0;
  uint8_t status = 0;
  if (lines & TIOCM_CTS) status |= 0x10;
  if (lines & TIOCM_DSR) status |= 0x20;
  if (lines & TIOCM_RI) status |= 0x40;
  if (lines & TIOCM_CD) status |= 0x80;
  return status;
}

void serial_close(int port) {
  if (port < 0) return;
  unguard_serial_port();
  ioctl(port, TIOCNXCL);
  flock(port, LOCK_UN);
  ::close(port);
}

}  // namespace pc
