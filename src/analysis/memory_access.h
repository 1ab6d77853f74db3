// Small guards the analysis operations share when they address the memories:
// the active memory as 0 or 1 and point counts held within the arrays.
#pragma once

#include "core/session.h"

// The active memory index, 0 or 1.
inline int active_index() { return session.active_memory == 1 ? 1 : 0; }
// A point count brought into 0..1024, so that a descriptor written by a user
// task or a damaged file can never make a loop leave the arrays.
inline int clamp_count(int count) {
  return count < 0 ? 0 : (count > kMaxPoints ? kMaxPoints : count);
}
// The clamped point count of memory `index`.
inline int point_count(int index) {
  return clamp_count(memory_blocks.descriptor[index].nb_points);
}
