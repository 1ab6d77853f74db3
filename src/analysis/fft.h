// The workbench's one transform: an in-place radix-2 FFT over the real and
// imaginary arrays of a memory. Forward (1) carries 1/N, inverse (2) none; bins
// in natural order. Result 0 done, 1 N outside 2..1024 or not a power of two,
// 3 direction neither 1 nor 2.
#pragma once

#include <cstdint>

constexpr int kForward = 1, kInverse = 2;

int16_t fft(int16_t n, int16_t direction, double* re, double* im);

// Converts the active memory to the other domain; relabels it without
// touching the data.
void convert_domain();
void overwrite_domain();
