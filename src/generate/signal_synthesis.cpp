// The signal formulas, the quantisation and the gate of the signal generator.
// A record of n points spans one second: point i lies at x_i = t_i / n with
// t_i = i, displaced by a normal deviate x jitter / 50 when jitter is set.
#include "generate/signal_synthesis.h"

#include <cmath>

#include "generate/random_source.h"
#include "generate/window_formulas.h"

const char* signal_description(int type) {
  switch (type) {
    case kDualSine: return "Dual sinus";
    case kSquareWave: return "Square wave";
    case kCardinalSine: return "Cardinal sine";
    case kIntegralSine: return "Integral sine";
    case kCalibrationPattern: return "Calibration pattern";
    case kDecayingExponential: return "Decaying expo.";
    case kSawtooth: return "Sawtooth";
    default: return "";
  }
}

int record_position(double value) {
  constexpr double kLimit = 1048576.0;
  if (!(value > -kLimit)) return value < 0 ? -static_cast<int>(kLimit) : 0;  // NaN: 0
  if (value > kLimit) return static_cast<int>(kLimit);
  return static_cast<int>(value);
}

void quantise(double* re, int n, double bits) {
  double minimum = 1e10, maximum = -1e10;
  for (int i = 0; i < n; ++i) {
    if (re[i] < minimum) minimum = re[i];
    if (re[i] > maximum) maximum = re[i];
  }
  const double range = maximum - minimum;
  if (!(range > 0.0)) return;
  const double step = range / (std::pow(2.0, bits) + 1.0);
  for (int i = 0; i < n; ++i) re[i] = std::floor((re[i] - minimum) / step) * step + minimum;
}

namespace {

double cardinal_sine(const SystemParameters& p, double x, double pi) {
  const double amplitude = p.isine_amplitude;
  const double y = 2.0 * pi * p.isine_max_frequency * (x - p.isine_phase_position);
  if (y == 0.0) return amplitude;
  return amplitude * std::sin(y) / y;
}

void compute_samples(const SystemParameters& p, int n, double* re) {
  const double pi = 4.0 * std::atan(1.0);
  const int type = p.signal_type;
  const double jitter = p.sampling_jitter;
  auto sample_time = [jitter](int i) {
    if (jitter == 0.0) return static_cast<double>(i);
    return i + normal_deviate() * jitter / 50.0;
  };

  switch (type) {
    case kDualSine: {
      const double f1 = p.sin1_frequency, a1 = p.sin1_amplitude, phase = p.sin1_phase;
      const double f2 = p.sin2_frequency, a2 = p.sin2_amplitude;
      for (int i = 0; i < n; ++i) {
        const double x = sample_time(i) / n;
        double v = a1 * std::sin(2.0 * pi * f1 * x + 2.0 * pi * phase / 360.0);
        if (f2 != 0.0) v = v + a2 * std::sin(2.0 * pi * f2 * x);
        re[i] = v;
      }
      break;
    }
    case kSquareWave: {
      const double f = p.square_frequency, amplitude = p.square_amplitude;
      const double threshold = std::sin(2.0 * pi * (p.square_cyclic_ratio / 200.0 - 0.25));
      for (int i = 0; i < n; ++i) {
        const double x = sample_time(i) / n;
        re[i] = (std::sin(2.0 * pi * f * x) + threshold > 0.0) ? amplitude : 0.0;
      }
      break;
    }
    case kCardinalSine:
      for (int i = 0; i < n; ++i) re[i] = cardinal_sine(p, sample_time(i) / n, pi);
      break;
    case kIntegralSine: {
      double sum = 0.0;
      for (int i = 0; i < n; ++i) {
        sum = sum + cardinal_sine(p, sample_time(i) / n, pi);
        re[i] = sum;
      }
      break;
    }
    case kCalibrationPattern:
      for (int i = 0; i < n; ++i) re[i] = (i % 2 == 0) ? 0.0 : 1.0;
      break;
    case kDecayingExponential: {
      const double amplitude = p.decay_amplitude, tau = p.decay_time_constant;
      for (int i = 0; i < n; ++i) re[i] = amplitude * std::exp(-(sample_time(i) / n) / tau);
      break;
    }
    case kSawtooth: {
      const double period = n / p.sawtooth_frequency, amplitude = p.sawtooth_amplitude;
      for (int i = 0; i < n; ++i) {
        const double t = sample_time(i);
        re[i] = (t - period * std::floor(t / period)) / period * amplitude;
      }
      break;
    }
    default:
      // Type 0 (and a type outside 0..7 from a settings file) has no signal, but its
      // points still have sample times: with jitter each takes its deviate, so
      // the random source runs on as for every type but the calibration pattern.
      for (int i = 0; i < n; ++i) sample_time(i);
      break;
  }
}

}  // namespace

void synthesize_signal(const SystemParameters& p, int n, double* re) {
  for (int i = 0; i < n; ++i) re[i] = 0.0;
  compute_samples(p, n, re);

  const int window = p.window_type;
  if (window != kNoWindowType) {
    for (int i = 0; i < n; ++i) re[i] = re[i] * window_value(window, i, n);
  }

  const double bits = p.adc_bits;
  if (bits != 0.0) quantise(re, n, bits);

  // The gate keeps points s to e inclusive.
  const int start = record_position(p.signal_delay * n);
  int end = start + record_position(p.signal_duration * n);
  if (end > n - 1) end = n - 1;
  for (int i = 0; i < n; ++i) {
    if (i < start || i > end) re[i] = 0.0;
  }

  if (p.remove_dc == 1 && n > 0) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum = sum + re[i];
    const double mean = sum / n;
    for (int i = 0; i < n; ++i) re[i] = re[i] - mean;
  }
}
