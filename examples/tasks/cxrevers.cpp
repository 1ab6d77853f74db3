// cxrevers: a user task that reverses the order of the active memory's points
// (the last point first), both parts, and writes "REVERSED" as its description.
// Run it from the workbench with U (the name cxrevers); it needs no input.
//
// A user task gets four arguments, the names of four POSIX shared memory objects
// (shm_open), and changes what they hold while the workbench waits:
//   1  the real parts: memory 0's 1024 doubles, then memory 1's
//   2  the imaginary parts, the same way
//   3  the two 32-byte descriptors: file name (9 bytes), description (20),
//      domain (1), number of points (16-bit, little-endian)
//   4  the 500-byte settings block; the active memory is its 16-bit word at byte 2
// Build it alone with:  c++ -O2 -o cxrevers.exe cxrevers.cpp
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kPoints = 1024, kDescriptor = 32, kSettings = 500;

// Maps the object `name`, which must be `size` bytes; null (and a message) if not.
unsigned char* open_block(const char* name, size_t size) {
  int fd = shm_open(name, O_RDWR, 0);
  struct stat st {};
  void* map = MAP_FAILED;
  if (fd >= 0 && fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == size)
    map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (fd >= 0) close(fd);
  if (map == MAP_FAILED) {
    std::fprintf(stderr, "cxrevers: %s is no block of %zu bytes\n", name, size);
    return nullptr;
  }
  return static_cast<unsigned char*>(map);
}

// Swaps the doubles i and j of a block (copied bytewise: the block has no alignment promise).
void swap_points(unsigned char* block, size_t i, size_t j) {
  double a, b;
  std::memcpy(&a, block + i * sizeof a, sizeof a);
  std::memcpy(&b, block + j * sizeof b, sizeof b);
  std::memcpy(block + i * sizeof a, &b, sizeof b);
  std::memcpy(block + j * sizeof b, &a, sizeof a);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s RE IM DESCRIPTORS SETTINGS (started by the workbench's U)\n", argv[0]);
    return 2;
  }
  unsigned char* re = open_block(argv[1], 2 * kPoints * sizeof(double));
  unsigned char* im = open_block(argv[2], 2 * kPoints * sizeof(double));
  unsigned char* descriptors = open_block(argv[3], 2 * kDescriptor);
  unsigned char* settings = open_block(argv[4], kSettings);
  if (!re || !im || !descriptors || !settings) return 1;

  int16_t active = 0, count = 0;
  std::memcpy(&active, settings + 2, sizeof active);
  if (active != 1) active = 0;
  unsigned char* descriptor = descriptors + active * kDescriptor;
  std::memcpy(&count, descriptor + 30, sizeof count);
  const size_t n = count < 0 ? 0 : static_cast<size_t>(count) > kPoints ? kPoints : static_cast<size_t>(count);

  const size_t first = static_cast<size_t>(active) * kPoints;
  for (size_t i = 0, j = n; i + 1 < j; ++i, --j) {
    swap_points(re, first + i, first + j - 1);
    swap_points(im, first + i, first + j - 1);
  }
  // The description records what was done, as the workbench's own operations do.
  std::memset(descriptor + 9, 0, 20);
  std::memcpy(descriptor + 9, "REVERSED", 8);
  return 0;
}
