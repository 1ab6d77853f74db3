// The host serial port: a termios device in raw mode with the UART's line
// settings, non-blocking reads, and a bounded wait for input. The only place
// of the program that knows termios.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "pc/serial.h"

namespace pc {

namespace {

struct Speed {
  int rate;
  speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},     {75, B75},     {110, B110},   {134, B134},   {150, B150},
    {200, B200},   {300, B300},   {600, B600},   {1200, B1200}, {1800, B1800},
    {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
};

speed_t speed_code(int rate) {
  for (const Speed& s : kSpeeds)
    if (s.rate == rate) return s.code;
  return B1200;
}

int configure(int fd, int baud_rate, char parity, int data_bits, int stop_bits) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return -1;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  switch (data_bits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (stop_bits == 2) t.c_cflag |= CSTOPB;
  // Errors checked, neither ignored nor marked: such a character reads as 0.
  // The check covers framing errors too, so it is on whatever the parity.
  t.c_iflag &= ~(IGNPAR | PARMRK | IXON | IXOFF);
  t.c_iflag |= INPCK;
  if (parity == 'E' || parity == 'O') {
    t.c_cflag |= PARENB;
    if (parity == 'O') t.c_cflag |= PARODD;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  const speed_t code = speed_code(serial_host_speed(baud_rate));
  cfsetispeed(&t, code);
  cfsetospeed(&t, code);
  return tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : -1;
}

}  // namespace

const char* serial_device_path() {
  const char* path = std::getenv("CORVANE_SERIAL");
  return (path && *path) ? path : kDefaultSerialDevice;
}

int serial_host_speed(int baud_rate) {
  if (baud_rate <= 0) return 1200;
  const int divisor = baud_rate > 115200 ? 1 : 115200 / baud_rate;
  const double uart_rate = 115200.0 / divisor;
  int best = kSpeeds[0].rate;
  for (const Speed& s : kSpeeds)
    if (std::fabs(s.rate - uart_rate) < std::fabs(best - uart_rate)) best = s.rate;
  return best;
}

int serial_open(const char* path, int baud_rate, char parity, int data_bits, int stop_bits) {
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!isatty(fd) || configure(fd, baud_rate, parity, data_bits, stop_bits) != 0) {
    ::close(fd);
    return -1;
  }
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);  // a pseudo-terminal has none: ignored
  return fd;
}

int serial_set_line(int port, int baud_rate, char parity, int data_bits, int stop_bits) {
  if (port < 0) return -1;
  // Let what was sent at the old speed leave the line first.
  tcdrain(port);
  return configure(port, baud_rate, parity, data_bits, stop_bits);
}

void serial_discard_input(int port) {
  if (port >= 0) tcflush(port, TCIFLUSH);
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
  if (port >= 0) ::close(port);
}

}  // namespace pc
