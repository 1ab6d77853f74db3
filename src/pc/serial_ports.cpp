// The serial ports this machine has, found by their device files: ttyS* with
// a UART behind them (the kernel makes the files whether or not a UART is
// there), ttyUSB*, ttyACM*, and the stable names under serial/by-id; and the
// group a device lets read and write it, for the hint of a refused open.
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "pc/serial.h"

namespace pc {

namespace {

std::string device_directory = "/dev";

bool is_character_device(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);  // follows links
}

// A UART is behind a ttyS device when the serial core knows its type: the
// tty's "type" in sysfs when it is there, else the device's own answer.
bool has_uart(const std::string& path) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (!error) {
    std::ifstream type("/sys/class/tty/" + target.filename().string() + "/type");
    int value = -1;
    if (type >> value) return value != PORT_UNKNOWN;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  serial_struct info{};
  const bool known = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return known;
}

// Names in natural order: the digits of a name compare as numbers.
bool natural_less(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t i_end = i, j_end = j;
      while (i_end < a.size() && std::isdigit(static_cast<unsigned char>(a[i_end]))) ++i_end;
      while (j_end < b.size() && std::isdigit(static_cast<unsigned char>(b[j_end]))) ++j_end;
      const std::string x = a.substr(i, i_end - i), y = b.substr(j, j_end - j);
      const size_t x_start = std::min(x.find_first_not_of('0'), x.size());
      const size_t y_start = std::min(y.find_first_not_of('0'), y.size());
      const std::string xs = x.substr(x_start), ys = y.substr(y_start);
      if (xs.size() != ys.size()) return xs.size() < ys.size();
      if (xs != ys) return xs < ys;
      i = i_end;
      j = j_end;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

// The character devices of a directory whose names start with `prefix`.
std::vector<std::string> devices_named(const std::string& directory, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (is_character_device(entry.path().string())) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), natural_less);
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(directory + "/" + name);
  return paths;
}

}  // namespace

void set_serial_device_directory(const char* directory) {
  device_directory = directory && *directory ? directory : "/dev";
}

std::vector<std::string> serial_ports_present() {
  std::vector<std::string> ports;
  for (const std::string& path : devices_named(device_directory, "ttyS"))
    if (has_uart(path)) ports.push_back(path);
  for (const char* prefix : {"ttyUSB", "ttyACM"})
    for (const std::string& path : devices_named(device_directory, prefix)) ports.push_back(path);
  for (const std::string& path : devices_named(device_directory + "/serial/by-id", "")) ports.push_back(path);
  return ports;
}

std::string serial_device_group(const char* path) {
  struct stat st {};
  if (!path || ::stat(path, &st) != 0) return "";
  // Joining root's group is no advice to give.
  if (st.st_gid == 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return "";
  const group* g = getgrgid(st.st_gid);
  return g && g->gr_name ? g->gr_name : "";
}

}  // namespace pc
