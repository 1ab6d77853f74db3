// Reading a whole file by read(2) until its end, every call checked.
#include "pc/file_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pc {

bool read_to_end(int fd, std::string* bytes) {
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

bool read_whole_file(const char* path, std::string* bytes) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read_all = read_to_end(fd, bytes);
  const int saved = errno;
  close(fd);
  errno = saved;
  return read_all;
}

}  // namespace pc
