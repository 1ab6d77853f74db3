// The two signal memories and the session state that every operation shares.
// The memories keep the storage shape user tasks rely on: the real parts of
// memory 0 and memory 1 form one block of 2048 doubles, the imaginary parts a
// second, and the two 32-byte descriptors a third.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMaxPoints = 1024;

#pragma pack(push, 1)
struct MemoryDescriptor {
  char file_name[9];     // base name of the last file, NUL-terminated (<= 8 chars)
  char description[20];  // free label, NUL-terminated (<= 19 chars)
  char domain;           // 'T' time, 'F' frequency, '-' empty or failed
  int16_t nb_points;     // valid points, 0..1024
};
#pragma pack(pop)
static_assert(sizeof(MemoryDescriptor) == 32);
static_assert(offsetof(MemoryDescriptor, description) == 9);
static_assert(offsetof(MemoryDescriptor, domain) == 29);
static_assert(offsetof(MemoryDescriptor, nb_points) == 30);

struct MemoryBlocks {
  double re[2][kMaxPoints];
  double im[2][kMaxPoints];
  MemoryDescriptor descriptor[2];
};
extern MemoryBlocks memory_blocks;

// A view of one memory: memory(0).re[i], memory(1).descriptor.domain, ...
struct SignalMemory {
  double* re;
  double* im;
  MemoryDescriptor& descriptor;
};
inline SignalMemory memory(int index) {
  return {memory_blocks.re[index], memory_blocks.im[index], memory_blocks.descriptor[index]};
}

struct SessionState {
  int16_t active_memory;    // 0 or 1: the target of one-memory operations
  int menu_mode;            // 1 main menu, 0 command mode
  int no_mouse;             // -m given
  int quiet_start;          // -l or -x given
  int macro_start;          // -x given
  int32_t macro_run_delay;  // clock ticks between played keys
  int16_t file_counter;     // 0..999, the '*' of file names
  int hooks_installed;
  uint16_t last_key;        // the key that ended the last loop pass
  char command_text[4];     // last command typed; "Q" while the menu is shown
  char user_task_name[9];
};
extern SessionState session;

// Zeroes both memories, empties the descriptors and resets the session state
// to its start values.
void reset_memories();
void reset_session();

// Sets a descriptor's description, cut to its 19 characters.
void set_description(MemoryDescriptor& descriptor, const char* text);
