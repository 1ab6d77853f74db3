// The signal memories and the session state, with their start values.
#include "core/session.h"

#include <cstring>

// Defines the two globals that the operations share and sets their start values; each reset
// function touches only its own global, so they can run in either order.
MemoryBlocks memory_blocks;
SessionState session;

void reset_memories() {
  std::memset(&memory_blocks, 0, sizeof memory_blocks);
  // Has to follow the memset, which would overwrite the mark with zero.
  for (auto& d : memory_blocks.descriptor) d.domain = '-';
}

void reset_session() {
  session = SessionState{};
  session.menu_mode = 1;
  session.last_key = 'Q';
  std::strcpy(session.command_text, "Q");
  std::strcpy(session.user_task_name, "?");
}

void set_description(MemoryDescriptor& descriptor, const char* text) {
  // strncpy writes no NUL when the text fills all 19 characters, hence the next line.
  std::strncpy(descriptor.description, text, sizeof descriptor.description - 1);
  descriptor.description[sizeof descriptor.description - 1] = '\0';
}
