// The pseudo-terminal of the simulator, through the kernel's termios2 (the
// speed in baud, whatever it is), which glibc's <termios.h> cannot sit beside.
#include "pm97/pty_line.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pm97 {

std::string LineSettings::framing() const {
  return std::to_string(data_bits) + parity + std::to_string(stop_bits);
}

PtyLine::PtyLine() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char* name = ptsname(master_);
  if (!name) return;
  name_ = name;
  device_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (device_ < 0) return;
  // Raw until the workbench sets the line: no echo of what the instrument sends.
  termios2 t{};
  if (ioctl(device_, TCGETS2, &t) == 0) {
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB)) | CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ioctl(device_, TCSETS2, &t);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyLine::~PtyLine() {
  if (device_ >= 0) ::close(device_);
  if (master_ >= 0) ::close(master_);
}

LineSettings PtyLine::settings() const {
  LineSettings s;
  termios2 t{};
  // On the master side the ioctl reads the settings of the device side.
  if (ioctl(master_, TCGETS2, &t) != 0) return s;
  s.speed = static_cast<int>(t.c_ospeed);
  switch (t.c_cflag & CSIZE) {
    case CS5: s.data_bits = 5; break;
    case CS6: s.data_bits = 6; break;
    case CS7: s.data_bits = 7; break;
    default: s.data_bits = 8; break;
  }
  s.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
  s.stop_bits = (t.c_cflag & CSTOPB) ? 2 : 1;
  return s;
}

}  // namespace pm97
