// Uniform noise: (draw - 16386) / 32767 x sigma x 2 + mean, so it lies between
// mean - 1.00015 sigma and mean + 0.99985 sigma. Gaussian noise: the mean plus
// sigma times the sum of twelve uniform values draw / 32767 less 6.
#include "generate/noise_synthesis.h"

#include "generate/random_source.h"
#include "generate/signal_synthesis.h"
#include "generate/window_formulas.h"

const char* noise_description(int noise_type) {
  return noise_type == kUniformNoise ? "Uniform" : "Gaussian";
}

const char* window_description(int type) {
  switch (type) {
    case kHanning: return "Hanning";
    case kHamming: return "Hamming";
    case kBartlett: return "Bartlett";
    case kBlackman: return "Blackmann_Harris";
    default: return "";
  }
}

void synthesize_noise(const SystemParameters& p, int n, double* re) {
  for (int i = 0; i < n; ++i) re[i] = 0.0;
  const double delay = p.noise_delay, duration = p.noise_duration;
  const double mean = p.noise_mean, sigma = p.noise_sigma;
  // This gate ends one point before the signal generator's. A delay and a
  // duration together may reach past the record (a duration the form opened
  // with, kept after an Esc, or a settings file): the gate is held inside it.
  int start = record_position(delay * n);
  int end = record_position((delay + duration) * n) - 1;
  if (start < 0) start = 0;
  if (end > n - 1) end = n - 1;
  const bool uniform = p.noise_type == kUniformNoise;
  for (int i = start; i <= end; ++i) {
    if (uniform) {
      re[i] = (random_draw() - 16386) / 32767.0 * sigma * 2.0 + mean;
    } else {
      double sum = 0.0;
      for (int k = 0; k < 12; ++k) sum = sum + random_draw() / 32767.0;
      re[i] = mean + sigma * (sum - 6.0);
    }
  }
}

void synthesize_window(int type, int n, double* re) {
  for (int i = 0; i < n; ++i) re[i] = window_value(type, i, n);
}
