// The transform: an in-place radix-2 FFT (bit reversal, then butterflies whose
// twiddle factors come from one complex recurrence per stage, cos and sin once
// per stage). Forward divides by N; the inverse reverses points 1..N-1 first.
// The recurrence is run once per stage into a static table, so every call does
// the specified arithmetic, operation for operation, over contiguous memory.
#include "analysis/fft.h"

#include <cmath>
#include <cstring>

#include "pc/pc.h"
#include "ui/window.h"

namespace {

constexpr int kLargestCount = 1024;
constexpr int kLargestStages = 10;

// Stage s (1-based) uses le2 = 2^(s-1) factors u_1..u_le2, stored from index
// le2 - 1: u_1 = (1, 0), u_(j+1) = u_j * (cos(pi/le2), -sin(pi/le2)). A stage's
// factors do not depend on N, so one table serves every size. `reversed` holds
// the 10-bit reversal of every index; for N = 2^k it is shifted right by 10 - k.
struct TransformTables {
  double twiddle_re[kLargestCount - 1];
  double twiddle_im[kLargestCount - 1];
  uint16_t reversed[kLargestCount];

  TransformTables() {
    const double pi = 4.0 * std::atan(1.0);
    for (int s = 1; s <= kLargestStages; ++s) {
      const int le2 = 1 << (s - 1);
      const double theta = pi / le2;
      const double w_re = std::cos(theta), w_im = -std::sin(theta);
      double u_re = 1.0, u_im = 0.0;
      for (int j = 0; j < le2; ++j) {
        twiddle_re[le2 - 1 + j] = u_re;
        twiddle_im[le2 - 1 + j] = u_im;
        const double next_re = u_re * w_re - u_im * w_im;
        const double next_im = u_re * w_im + u_im * w_re;
        u_re = next_re;
        u_im = next_im;
      }
    }
    for (int i = 0; i < kLargestCount; ++i) {
      int r = 0;
      for (int b = 0; b < kLargestStages; ++b) r |= ((i >> b) & 1) << (kLargestStages - 1 - b);
      reversed[i] = static_cast<uint16_t>(r);
    }
  }
};

const TransformTables& tables() {
  static const TransformTables instance;
  return instance;
}

// Two doubles in one SSE2 register; element-wise arithmetic is exactly the
// scalar arithmetic (no contraction is allowed in this build).
typedef double Pair __attribute__((vector_size(16)));

inline Pair load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// One butterfly, as specified: t = point ip * u; point ip = point i - t;
// point i = point i + t.
inline void butterfly(double* re, double* im, int i, int ip, double u_re, double u_im) {
  const double t_re = re[ip] * u_re - im[ip] * u_im;
  const double t_im = re[ip] * u_im + im[ip] * u_re;
  re[ip] = re[i] - t_re;
  im[ip] = im[i] - t_im;
  re[i] = re[i] + t_re;
  im[i] = im[i] + t_im;
}

// Stages 1 and 2 in one pass over groups of four points (the same butterflies,
// in an order that does not change any result: each touches its own pair).
void first_two_stages(int n, double* re, double* im, const TransformTables& t) {
  const double s1_re = t.twiddle_re[0], s1_im = t.twiddle_im[0];
  const double s2a_re = t.twiddle_re[1], s2a_im = t.twiddle_im[1];
  const double s2b_re = t.twiddle_re[2], s2b_im = t.twiddle_im[2];
  for (int b = 0; b < n; b += 4) {
    butterfly(re, im, b, b + 1, s1_re, s1_im);
    butterfly(re, im, b + 2, b + 3, s1_re, s1_im);
    butterfly(re, im, b, b + 2, s2a_re, s2a_im);
    butterfly(re, im, b + 1, b + 3, s2b_re, s2b_im);
  }
}

// A stage with le2 >= 4: blocks of le points, the factor of offset j in a block
// is u_(j+1); two lanes at a time, two pairs per pass.
void wide_stage(int n, int le2, double* re, double* im, const TransformTables& t) {
  const double* u_re = t.twiddle_re + (le2 - 1);
  const double* u_im = t.twiddle_im + (le2 - 1);
  const int le = 2 * le2;
  for (int b = 0; b < n; b += le) {
    double* top_re = re + b;
    double* top_im = im + b;
    double* bottom_re = re + b + le2;
    double* bottom_im = im + b + le2;
    for (int j = 0; j < le2; j += 4) {
      const Pair ur0 = load(u_re + j), ui0 = load(u_im + j);
      const Pair ur1 = load(u_re + j + 2), ui1 = load(u_im + j + 2);
      const Pair br0 = load(bottom_re + j), bi0 = load(bottom_im + j);
      const Pair br1 = load(bottom_re + j + 2), bi1 = load(bottom_im + j + 2);
      const Pair tr0 = br0 * ur0 - bi0 * ui0, ti0 = br0 * ui0 + bi0 * ur0;
      const Pair tr1 = br1 * ur1 - bi1 * ui1, ti1 = br1 * ui1 + bi1 * ur1;
      const Pair ar0 = load(top_re + j), ai0 = load(top_im + j);
      const Pair ar1 = load(top_re + j + 2), ai1 = load(top_im + j + 2);
      store(bottom_re + j, ar0 - tr0);
      store(bottom_im + j, ai0 - ti0);
      store(bottom_re + j + 2, ar1 - tr1);
      store(bottom_im + j + 2, ai1 - ti1);
      store(top_re + j, ar0 + tr0);
      store(top_im + j, ai0 + ti0);
      store(top_re + j + 2, ar1 + tr1);
      store(top_im + j + 2, ai1 + ti1);
    }
  }
}

void swap_points(double* re, double* im, int a, int b) {
  const double r = re[a], i = im[a];
  re[a] = re[b];
  im[a] = im[b];
  re[b] = r;
  im[b] = i;
}

}  // namespace

int16_t fft(int16_t n, int16_t direction, double* re, double* im) {
  const double log2_of_two = std::log(2.0);
  // Checked before anything changes: a count outside 2..1024 or not a power of
  // two (the permutation below is meaningless for other counts) is result 1,
  // and the count is tested before the direction.
  if (n > kLargestCount || n < 2 || (n & (n - 1)) != 0) return 1;
  if (direction != kInverse && direction != kForward) return 3;
  const int stages = static_cast<int>(std::log(static_cast<double>(n)) / log2_of_two + 0.1);
  const TransformTables& t = tables();

  // The progress window; only where the window library has a screen to draw
  // on (a run without a display, such as a benchmark, goes without it).
  WindowHandle progress = kNoWindow;
  if (pc::display_ready()) {
    progress = w_open(20, 12, 35, 3);
    if (progress != kNoWindow) w_putsat(progress, 1, 1, "FFT in progress ! Please wait ...");
  }

  // The inverse runs the forward kernel on the points in reversed order:
  // sample k is exchanged with sample N-k, k = 1..N/2-1 (0 and N/2 stay).
  if (direction == kInverse) {
    for (int k = 1; k < n / 2; ++k) swap_points(re, im, k, n - k);
  }

  const int shift = kLargestStages - stages;
  for (int i = 1; i < n - 1; ++i) {
    const int j = t.reversed[i] >> shift;
    if (i < j) swap_points(re, im, i, j);
  }

  if (n == 2) {
    butterfly(re, im, 0, 1, t.twiddle_re[0], t.twiddle_im[0]);
  } else {
    first_two_stages(n, re, im, t);
    for (int s = 3; s <= stages; ++s) wide_stage(n, 1 << (s - 1), re, im, t);
  }

  if (direction == kForward) {
    // Dividing by a power of two and multiplying by its exact reciprocal give
    // the same bits.
    const double scale = 1.0 / n;
    for (int k = 0; k < n; ++k) {
      re[k] = re[k] * scale;
      im[k] = im[k] * scale;
    }
  }

  if (progress != kNoWindow) w_close(progress);
  return 0;
}
