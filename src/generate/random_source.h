// The workbench's one random source: a linear congruential generator shared by
// the sampling jitter, the noise generator and the acquisition. Seeded with 1 at
// program start and never reseeded, so every start replays the same draws.
#pragma once

#include <cstdint>

// Advances the state (state x 214013 + 2531011, modulo 2^32) and returns bits
// 16 to 30 of the new state: 0..32767.
int random_draw();

// A standard normal deviate from the draws (rational approximation to the
// inverse normal law, error below 4.5e-4).
double normal_deviate();

// Puts the state back to its start value 1 (a new program start; tests).
void reset_random_source();
