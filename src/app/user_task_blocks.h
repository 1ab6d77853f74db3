// The four data blocks a user task works on, put into POSIX shared memory for
// the task's run: the real parts, the imaginary parts, the descriptors and the
// settings block, in the layouts the memories and "SYSPAR.FFT" have.
#pragma once

#include <cstddef>

constexpr int kTaskBlocks = 4;
constexpr size_t kSettingsBlockSize = 500;  // the first block of the settings record

struct TaskBlocks {
  char names[kTaskBlocks][48];  // "/corvane-<pid>-re", "-im", "-desc", "-settings"
  void* maps[kTaskBlocks];
  size_t sizes[kTaskBlocks];
};

// Creates the four objects and copies the workbench's data into them. On failure
// nothing is left behind, errno tells why, and false is returned.
bool share_task_blocks(TaskBlocks& blocks);
// Copies what the task left in the objects back into the workbench, bringing
// counts and texts that could mislead later operations into range.
void take_back_task_blocks(const TaskBlocks& blocks);
// Unmaps and unlinks the objects.
void release_task_blocks(TaskBlocks& blocks);

// Removes the objects "corvane-<pid>-*" that a workbench which no longer runs
// left behind (it was killed during a task); those of living processes stay.
// `directory` is where the system keeps the objects. Returns how many went.
int remove_stale_task_blocks(const char* directory = "/dev/shm");
