// The sigma memory: an accumulator of point-wise sums of the memories, from which
// the average is recalled, and its submenu (statistics key S, command "SUM").
#pragma once

#include <cstdint>

struct SigmaMemory {
  double sum_re[1024];  // point-wise sum of the real parts summed
  double sum_im[1024];  // point-wise sum of the imaginary parts
  int16_t count;        // nb_points of the memory summed last
  char domain;          // domain of the memory summed last; a zero byte before any sum
  double total;         // sums since the last clear
};
extern SigmaMemory sigma_memory;

// Adds the active memory's first nb_points points; total + 1.
void sigma_sum();
// Writes sum / total into all 1024 points of the active memory, with the last
// count and domain, the description "Recalled Sigma" and an empty file name.
// While the total is 0 the active memory is left untouched (returns false).
bool sigma_recall();
// Zeroes the sums and the total; count and domain stay.
void sigma_clear();
// Empties the sigma memory (start-up, tests).
void reset_sigma_memory();

// Submenu loop: (S)um, (R)ecall, (C)lear, (M)emory; space leaves it.
void sigma_menu();
