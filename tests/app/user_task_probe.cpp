// A user task for the tests: opens the four shared blocks named by its
// arguments, checks their sizes, and changes a few values at their raw byte
// offsets (so the layout itself is what is tested). It records the names it got
// in "probe.log". With a file "probe.wild" present it writes out-of-range counts.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

unsigned char* open_block(const char* name, size_t size) {
  int fd = shm_open(name, O_RDWR, 0);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* map = MAP_FAILED;
  if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == size)
    map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return map == MAP_FAILED ? nullptr : static_cast<unsigned char*>(map);
}

double get_double(const unsigned char* block, size_t index) {
  double v;
  std::memcpy(&v, block + index * sizeof v, sizeof v);
  return v;
}
void put_double(unsigned char* block, size_t index, double v) {
  std::memcpy(block + index * sizeof v, &v, sizeof v);
}
void put_int16(unsigned char* block, size_t offset, int16_t v) { std::memcpy(block + offset, &v, sizeof v); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  if (std::FILE* log = std::fopen("probe.log", "a")) {
    std::fprintf(log, "%s %s %s %s %s\n", argv[0], argv[1], argv[2], argv[3], argv[4]);
    std::fclose(log);
  }
  unsigned char* re = open_block(argv[1], 2048 * sizeof(double));
  unsigned char* im = open_block(argv[2], 2048 * sizeof(double));
  unsigned char* desc = open_block(argv[3], 64);
  unsigned char* settings = open_block(argv[4], 500);
  if (!re || !im || !desc || !settings) return 2;

  put_double(re, 3, get_double(re, 3) + 1.5);           // memory 0, point 3
  put_double(re, 1024 + 2, -get_double(re, 1024 + 2));  // memory 1, point 2
  put_double(im, 1024 + 7, 42.0);                       // memory 1, point 7, imaginary
  desc[32 + 29] = 'F';                                  // memory 1's domain
  std::memcpy(desc + 32 + 9, "from task", 10);          // memory 1's description
  put_int16(settings, 4, 1);                            // printer type

  if (access("probe.wild", F_OK) == 0) {
    put_int16(desc, 30, 5000);     // memory 0's point count
    put_int16(settings, 0, 3000);  // current number of points
    std::memset(desc + 9, 'x', 20);  // memory 0's description, no terminator
  }
  return 0;
}
