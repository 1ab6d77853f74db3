// Shared memory for user tasks: one object per block, created exclusively under
// a name made of the workbench's process id, mapped while the task runs.
#include "app/user_task_blocks.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/session.h"
#include "core/system_parameters.h"

namespace {

const char* const kSuffixes[kTaskBlocks] = {"re", "im", "desc", "settings"};

// The workbench's side of each block.
void* block_data(int index) {
  switch (index) {
    case 0: return memory_blocks.re;
    case 1: return memory_blocks.im;
    case 2: return memory_blocks.descriptor;
    default: return &params;
  }
}

size_t block_size(int index) {
  switch (index) {
    case 0: return sizeof memory_blocks.re;
    case 1: return sizeof memory_blocks.im;
    case 2: return sizeof memory_blocks.descriptor;
    default: return kSettingsBlockSize;
  }
}

}  // namespace

bool share_task_blocks(TaskBlocks& blocks) {
  std::memset(&blocks, 0, sizeof blocks);
  // The task sees the session's active memory in the settings block.
  params.active_memory = session.active_memory;
  for (int i = 0; i < kTaskBlocks; ++i) {
    std::snprintf(blocks.names[i], sizeof blocks.names[i], "/corvane-%ld-%s", static_cast<long>(getpid()),
                  kSuffixes[i]);
    shm_unlink(blocks.names[i]);  // a leftover of an earlier run of this process id
    const size_t size = block_size(i);
    int fd = shm_open(blocks.names[i], O_RDWR | O_CREAT | O_EXCL, 0600);
    void* map = MAP_FAILED;
    if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0)
      map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int error = errno;
    if (fd >= 0) close(fd);
    if (map == MAP_FAILED) {
      if (fd >= 0) shm_unlink(blocks.names[i]);
      blocks.names[i][0] = '\0';
      release_task_blocks(blocks);
      errno = error;
      return false;
    }
    std::memcpy(map, block_data(i), size);
    blocks.maps[i] = map;
    blocks.sizes[i] = size;
  }
  return true;
}

void take_back_task_blocks(const TaskBlocks& blocks) {
  for (int i = 0; i < kTaskBlocks; ++i)
    if (blocks.maps[i]) std::memcpy(block_data(i), blocks.maps[i], blocks.sizes[i]);
  // A task may write anything: counts beyond the arrays and unterminated texts
  // would make later operations read or write outside them.
  for (MemoryDescriptor& d : memory_blocks.descriptor) {
    const int16_t n = d.nb_points;
    d.nb_points = n < 0 ? int16_t{0} : n > kMaxPoints ? int16_t{kMaxPoints} : n;
    d.file_name[sizeof d.file_name - 1] = '\0';
    d.description[sizeof d.description - 1] = '\0';
  }
  sanitize_parameters(params);
  session.active_memory = params.active_memory == 1 ? 1 : 0;
  params.active_memory = session.active_memory;
}

void release_task_blocks(TaskBlocks& blocks) {
  for (int i = 0; i < kTaskBlocks; ++i) {
    if (blocks.maps[i]) munmap(blocks.maps[i], blocks.sizes[i]);
    if (blocks.names[i][0]) shm_unlink(blocks.names[i]);
    blocks.maps[i] = nullptr;
    blocks.names[i][0] = '\0';
  }
}

namespace {

// The process id of an object named "corvane-<pid>-<block>", or 0 for any other name.
long owner_of(const char* name) {
  constexpr const char* kPrefix = "corvane-";
  const size_t prefix = std::strlen(kPrefix);
  if (std::strncmp(name, kPrefix, prefix) != 0) return 0;
  long pid = 0;
  const char* p = name + prefix;
  for (; *p >= '0' && *p <= '9'; ++p) {
    pid = pid * 10 + (*p - '0');
    if (pid > 0x7FFFFFFF) return 0;
  }
  return p > name + prefix && *p == '-' ? pid : 0;
}

}  // namespace

int remove_stale_task_blocks(const char* directory) {
  DIR* dir = opendir(directory);
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const long pid = owner_of(entry->d_name);
    if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
    // A process that exists (even one we may not signal) keeps its objects.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    if (shm_unlink(("/" + std::string(entry->d_name)).c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}
