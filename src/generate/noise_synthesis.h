// The computation of the noise and window generators over an array: uniform or
// Gaussian noise in a gate of the record, and a window function on its own.
#pragma once

#include "core/system_parameters.h"

enum NoiseType : int { kUniformNoise = 1, kGaussianNoise = 2 };

// "Uniform" for noise type 1, "Gaussian" otherwise.
const char* noise_description(int noise_type);
// "Hanning", "Hamming", "Bartlett", "Blackmann_Harris" for types 1..4; "" otherwise.
const char* window_description(int type);

// Writes noise of the settings' type, mean and sigma into the points
// s = [delay x n] to [(delay + duration) x n] - 1 of re (limited to the record)
// and zeros into every other point of re[0..n-1]. Uniform noise takes one draw
// of the random source per point, Gaussian noise twelve.
void synthesize_noise(const SystemParameters& p, int n, double* re);

// Writes window `type` (1..4) into re[0..n-1].
void synthesize_window(int type, int n, double* re);
