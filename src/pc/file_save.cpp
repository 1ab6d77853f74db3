// Saving a whole file while keeping its links, permission bits, owner and hard
// links: the target behind the symbolic links is found first, then replaced
// through a temporary file where its directory allows it, else written in place;
// a new file is written unnamed and linked under its name when whole. An
// append that fails is cut off again.
#include "pc/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace pc {
namespace {

constexpr int kMaxLinks = 40;           // as the kernel allows in one path
constexpr size_t kMaxTemporaryBase = 200;  // keeps the temporary name within NAME_MAX

// "dir/" of "dir/name", "" for a bare name.
std::string directory_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool read_link(const std::string& path, std::string* text) {
  char buffer[4096];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  if (n < 0) return false;
  if (static_cast<size_t>(n) == sizeof buffer) {
    errno = ENAMETOOLONG;
    return false;
  }
  text->assign(buffer, static_cast<size_t>(n));
  return true;
}

// Follows the symbolic links of `path` to the file that holds the data (or
// would: a dangling link names a file still to be made). `info` describes that
// file when `*exists` is set.
bool find_target(const std::string& path, std::string* target, struct stat* info, bool* exists) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    if (lstat(current.c_str(), info) != 0) {
      if (errno != ENOENT) return false;
      *exists = false;
      *target = current;
      return true;
    }
    if (!S_ISLNK(info->st_mode)) {
      *exists = true;
      *target = current;
      return true;
    }
    std::string link;
    if (!read_link(current, &link)) return false;
    current = !link.empty() && link[0] == '/' ? link : directory_part(current) + link;
  }
  errno = ELOOP;
  return false;
}

bool write_all(int fd, const void* bytes, size_t size) {
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes the existing file itself: the bytes over the old ones, then the
// length cut to theirs. Every step is checked.
int save_in_place(const std::string& target, const void* bytes, size_t size) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  bool good = write_all(fd, bytes, size) && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  const int error = errno;
  if (::close(fd) != 0 && good) return -1;
  if (!good) {
    errno = error;
    return -1;
  }
  return 0;
}

int write_device(const std::string& target, const void* bytes, size_t size) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  const bool good = write_all(fd, bytes, size);
  const int error = errno;
  if (::close(fd) != 0 && good) return -1;
  if (good) return 0;
  errno = error;
  return -1;
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A regular file that nobody may write (chmod a-w) is read-only for the
// superuser too, as a file with the read-only attribute was on the PC: a save
// over it fails with EACCES instead of replacing what its owner protected.
bool marked_read_only(const struct stat& file) {
  if (!S_ISREG(file.st_mode) || (file.st_mode & 0222) != 0) return false;
  errno = EACCES;
  return true;
}

enum class Outcome { saved, failed, directory_refused };

// A temporary file beside the target, given the target's permission bits and
// owner, renamed over it. `directory_refused` when the directory or the owner
// does not allow this way (the caller may then write in place); `failed` when
// writing the temporary failed, the old file then left whole.
Outcome save_through_temporary(const std::string& target, bool exists, const struct stat& old,
                               const void* bytes, size_t size) {
  std::string temporary = directory_part(target) + "." +
                          name_part(target).substr(0, kMaxTemporaryBase) + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0)
    return errno == EACCES || errno == EPERM || errno == EROFS ? Outcome::directory_refused
                                                                : Outcome::failed;
  auto discard = [&](Outcome outcome) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = error;
    return outcome;
  };
  struct stat made;
  if (fstat(fd, &made) != 0) return discard(Outcome::failed);
  if (exists && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0)
    return discard(Outcome::directory_refused);
  // After the owner: a change of owner clears the set-user-ID bits.
  if (fchmod(fd, exists ? (old.st_mode & 07777) : new_file_mode()) != 0)
    return discard(exists ? Outcome::directory_refused : Outcome::failed);
  if (!write_all(fd, bytes, size)) return discard(Outcome::failed);
  // The data is not forced to the disk: fsync would cost every save tens of
  // milliseconds, and the rename already keeps the old file until the new one
  // is whole.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return Outcome::failed;
  }
  if (std::rename(temporary.c_str(), target.c_str()) == 0) return Outcome::saved;
  const int error = errno;
  ::unlink(temporary.c_str());
  errno = error;
  // A sticky directory refuses to replace another user's file by a rename, and
  // a file mounted on its own (EBUSY) cannot be renamed over either.
  const bool refused = error == EACCES || error == EPERM || error == EBUSY || error == EXDEV;
  return exists && refused ? Outcome::directory_refused : Outcome::failed;
}

// Links the unnamed file `fd` under `target`: through its descriptor where the
// kernel allows that, else through /proc (an unprivileged user may only link an
// unnamed file that way). Remembers which way works.
bool link_unnamed(int fd, const std::string& target) {
  static bool through_proc = false;
  if (!through_proc) {
    if (linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
  }
  char proc_path[40];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, proc_path, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
  through_proc = true;
  return true;
}

enum class NewFile { saved, failed, use_temporary };

// A new file is written unnamed in its directory (O_TMPFILE) and given its name
// once whole: one directory entry made instead of a temporary's and a rename.
// Until then nobody sees it, and a failed save leaves nothing behind.
// `use_temporary` where this way is not to be had (a file system without
// unnamed files, a name that appeared meanwhile): the caller then saves through
// a temporary file, which also gives every refusal its usual error.
NewFile save_new_unnamed(const std::string& target, const void* bytes, size_t size) {
  const std::string directory = directory_part(target);
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return NewFile::use_temporary;
  if (fchmod(fd, new_file_mode()) != 0) {
    ::close(fd);
    return NewFile::use_temporary;
  }
  if (!write_all(fd, bytes, size)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return NewFile::failed;
  }
  if (!link_unnamed(fd, target)) {
    ::close(fd);
    return NewFile::use_temporary;
  }
  if (::close(fd) != 0) {  // the data may be lost: the new name goes again
    const int error = errno;
    ::unlink(target.c_str());
    errno = error;
    return NewFile::failed;
  }
  return NewFile::saved;
}

}  // namespace

int save_file(const char* path, const void* bytes, size_t size) {
  std::string target;
  struct stat old {};
  bool exists = false;
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return -1;
  }
  if (!find_target(path, &target, &old, &exists)) return -1;
  // A device (/dev/null, /dev/full) takes the bytes as it is: nothing to cut
  // or replace, and its own failure is the reason.
  if (exists && S_ISCHR(old.st_mode)) return write_device(target, bytes, size);
  if (exists) {
    if (!S_ISREG(old.st_mode)) {
      errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
      return -1;
    }
    // A file the user may not write stays as it is: no rename replaces it.
    if (marked_read_only(old) || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return -1;
    // A rename would part the file from its other names.
    if (old.st_nlink > 1) return save_in_place(target, bytes, size);
  }
  if (!exists) {
    switch (save_new_unnamed(target, bytes, size)) {
      case NewFile::saved: return 0;
      case NewFile::failed: return -1;
      case NewFile::use_temporary: break;
    }
  }
  switch (save_through_temporary(target, exists, old, bytes, size)) {
    case Outcome::saved: return 0;
    case Outcome::failed: return -1;
    case Outcome::directory_refused: break;
  }
  return exists ? save_in_place(target, bytes, size) : -1;
}

int append_file(const char* path, const void* bytes, size_t size) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return -1;
  }
  struct stat existing {};
  if (::stat(path, &existing) == 0 && marked_read_only(existing)) return -1;
  // Not blocking: a pipe nobody reads refuses the open (ENXIO) instead of
  // holding the program until a reader comes. The writes then block again.
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat before {};
  const bool sized = fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  bool good = write_all(fd, bytes, size);
  int error = errno;
  // A part of the bytes written (a full disk) goes again: the file ends where it did.
  if (!good && sized) (void)!::ftruncate(fd, before.st_size);
  if (::close(fd) != 0 && good) {
    good = false;
    error = errno;
  }
  if (good) return 0;
  errno = error;
  return -1;
}

}  // namespace pc
