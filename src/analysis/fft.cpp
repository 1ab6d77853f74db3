// The transform: an in-place radix-2 FFT (bit reversal, then butterflies whose
// twiddle factors come from one complex recurrence per stage, cos and sin once
// per stage). Forward divides by N; the inverse reverses points 1..N-1 first.
// The recurrence is run once per stage into a static table, so every call does
// the specified arithmetic, operation for operation, over contiguous memory.
#include "analysis/fft.h"
#include "analysis/fft_paths.h"

#include <cmath>
#include <cstring>

#include "pc/pc.h"
#include "ui/window.h"

namespace {

constexpr int kLargestCount = 1024;
constexpr int kLargestStages = 10;

// Stage s (1-based) uses le2 = 2^(s-1) factors u_1..u_le2, stored from index
// le2 - 1: u_1 = (1, 0), u_(j+1) = u_j * (cos(pi/le2), -sin(pi/le2)). A stage's
// factors do not depend on N, so one table serves every size.
struct TransformTables {
  double twiddle_re[kLargestCount - 1];
  double twiddle_im[kLargestCount - 1];
  // For every size 2^k, the pairs (i, j) with i < j = reversal of i over k
  // bits: the exchanges of the bit-reversal permutation, in increasing i.
  uint16_t swap_first[kLargestStages + 1][kLargestCount / 2];
  uint16_t swap_second[kLargestStages + 1][kLargestCount / 2];
  int swap_count[kLargestStages + 1];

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
    for (int k = 0; k <= kLargestStages; ++k) {
      int count = 0;
      for (int i = 0; i < (1 << k); ++i) {
        int r = 0;
        for (int b = 0; b < k; ++b) r |= ((i >> b) & 1) << (k - 1 - b);
        if (i < r) {
          swap_first[k][count] = static_cast<uint16_t>(i);
          swap_second[k][count] = static_cast<uint16_t>(r);
          ++count;
        }
      }
      swap_count[k] = count;
    }
  }
};

const TransformTables& tables() {
  static const TransformTables instance;
  return instance;
}

// Two or four doubles in one vector register; element-wise arithmetic is
// exactly the scalar arithmetic (no contraction is allowed in this build), so
// every width gives the same bits.
typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));

// Vectors pass by reference only: a 32-byte vector by value would change the
// calling convention between code built with and without AVX.
template <typename V>
__attribute__((always_inline)) inline void load(V& v, const double* p) {
  std::memcpy(&v, p, sizeof v);
}
template <typename V>
__attribute__((always_inline)) inline void store(double* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

// One butterfly, as specified, on values held in registers: t = point ip * u;
// point ip = point i - t; point i = point i + t.
__attribute__((always_inline)) inline void butterfly_in_registers(double& a_re, double& a_im,
                                                                  double& b_re, double& b_im,
                                                                  double u_re, double u_im) {
  const double t_re = b_re * u_re - b_im * u_im;
  const double t_im = b_re * u_im + b_im * u_re;
  b_re = a_re - t_re;
  b_im = a_im - t_im;
  a_re = a_re + t_re;
  a_im = a_im + t_im;
}

// Stages 1 and 2 in one pass over groups of four points held in registers (the
// same butterflies, in an order that changes no result: each touches its own
// pair).
void first_two_stages(int n, double* re, double* im, const TransformTables& t) {
  const double s1_re = t.twiddle_re[0], s1_im = t.twiddle_im[0];
  const double s2a_re = t.twiddle_re[1], s2a_im = t.twiddle_im[1];
  const double s2b_re = t.twiddle_re[2], s2b_im = t.twiddle_im[2];
  for (int b = 0; b < n; b += 4) {
    double r0 = re[b], r1 = re[b + 1], r2 = re[b + 2], r3 = re[b + 3];
    double i0 = im[b], i1 = im[b + 1], i2 = im[b + 2], i3 = im[b + 3];
    butterfly_in_registers(r0, i0, r1, i1, s1_re, s1_im);
    butterfly_in_registers(r2, i2, r3, i3, s1_re, s1_im);
    butterfly_in_registers(r0, i0, r2, i2, s2a_re, s2a_im);
    butterfly_in_registers(r1, i1, r3, i3, s2b_re, s2b_im);
    re[b] = r0;
    re[b + 1] = r1;
    re[b + 2] = r2;
    re[b + 3] = r3;
    im[b] = i0;
    im[b + 1] = i1;
    im[b + 2] = i2;
    im[b + 3] = i3;
  }
}

// One butterfly on vectors of points, as butterfly_in_registers does it.
template <typename V>
__attribute__((always_inline)) inline void butterfly_lanes(V& a_re, V& a_im, V& b_re, V& b_im,
                                                           const V& u_re, const V& u_im) {
  const V t_re = b_re * u_re - b_im * u_im;
  const V t_im = b_re * u_im + b_im * u_re;
  b_re = a_re - t_re;
  b_im = a_im - t_im;
  a_re = a_re + t_re;
  a_im = a_im + t_im;
}

// Stage s alone (le2 = 2^(s-1) >= 4): blocks of 2 le2 points, where the factor
// of offset j in a block is u_(j+1).
template <typename V>
__attribute__((always_inline)) inline void single_stage(int n, int le2, double* re, double* im,
                                                        const TransformTables& t) {
  constexpr int kLanes = sizeof(V) / sizeof(double);
  const double* u_re = t.twiddle_re + (le2 - 1);
  const double* u_im = t.twiddle_im + (le2 - 1);
  for (int b = 0; b < n; b += 2 * le2) {
    for (int j = 0; j < le2; j += kLanes) {
      V ur, ui, ar, ai, br, bi;
      load(ur, u_re + j);
      load(ui, u_im + j);
      load(ar, re + b + j);
      load(ai, im + b + j);
      load(br, re + b + le2 + j);
      load(bi, im + b + le2 + j);
      butterfly_lanes(ar, ai, br, bi, ur, ui);
      store(re + b + j, ar);
      store(im + b + j, ai);
      store(re + b + le2 + j, br);
      store(im + b + le2 + j, bi);
    }
  }
}

// Stages s and s+1 (le2 = 2^(s-1) >= 4) in one pass over blocks of 4 le2
// points: points p, p + le2, p + 2 le2, p + 3 le2 stay in registers through
// their two butterflies of stage s and their two of stage s+1 (the same
// butterflies as one stage after the other: each touches its own pair).
template <typename V>
__attribute__((always_inline)) inline void double_stage(int n, int le2, double* re, double* im,
                                                        const TransformTables& t) {
  constexpr int kLanes = sizeof(V) / sizeof(double);
  const double* u_re = t.twiddle_re + (le2 - 1);
  const double* u_im = t.twiddle_im + (le2 - 1);
  const double* v_re = t.twiddle_re + (2 * le2 - 1);
  const double* v_im = t.twiddle_im + (2 * le2 - 1);
  for (int b = 0; b < n; b += 4 * le2) {
    double* r = re + b;
    double* i = im + b;
    for (int j = 0; j < le2; j += kLanes) {
      V ur, ui, v0r, v0i, v1r, v1i;
      load(ur, u_re + j);
      load(ui, u_im + j);
      load(v0r, v_re + j);
      load(v0i, v_im + j);
      load(v1r, v_re + le2 + j);
      load(v1i, v_im + le2 + j);
      V r0, i0, r1, i1, r2, i2, r3, i3;
      load(r0, r + j);
      load(i0, i + j);
      load(r1, r + le2 + j);
      load(i1, i + le2 + j);
      load(r2, r + 2 * le2 + j);
      load(i2, i + 2 * le2 + j);
      load(r3, r + 3 * le2 + j);
      load(i3, i + 3 * le2 + j);
      butterfly_lanes(r0, i0, r1, i1, ur, ui);
      butterfly_lanes(r2, i2, r3, i3, ur, ui);
      butterfly_lanes(r0, i0, r2, i2, v0r, v0i);
      butterfly_lanes(r1, i1, r3, i3, v1r, v1i);
      store(r + j, r0);
      store(i + j, i0);
      store(r + le2 + j, r1);
      store(i + le2 + j, i1);
      store(r + 2 * le2 + j, r2);
      store(i + 2 * le2 + j, i2);
      store(r + 3 * le2 + j, r3);
      store(i + 3 * le2 + j, i3);
    }
  }
}

// Stages 3 to the last, two at a time while two remain.
template <typename V>
__attribute__((always_inline)) inline void wide_stages(int n, int stages, double* re, double* im,
                                                       const TransformTables& t) {
  int s = 3;
  for (; s + 1 <= stages; s += 2) double_stage<V>(n, 1 << (s - 1), re, im, t);
  if (s == stages) single_stage<V>(n, 1 << (s - 1), re, im, t);
}

void wide_stages_sse2(int n, int stages, double* re, double* im, const TransformTables& t) {
  wide_stages<Pair>(n, stages, re, im, t);
}

__attribute__((target("avx2"))) void wide_stages_avx2(int n, int stages, double* re, double* im,
                                                      const TransformTables& t) {
  wide_stages<Quad>(n, stages, re, im, t);
}

void swap_points(double* re, double* im, int a, int b) {
  const double r = re[a], i = im[a];
  re[a] = re[b];
  im[a] = im[b];
  re[b] = r;
  im[b] = i;
}

bool four_lanes_allowed = true;

}  // namespace

bool fft_allow_four_lanes(bool allowed) {
  const bool previous = four_lanes_allowed;
  four_lanes_allowed = allowed;
  return previous;
}

int16_t fft(int16_t n, int16_t direction, double* re, double* im) {
  // Checked before anything changes: a count outside 2..1024 or not a power of
  // two (the permutation below is meaningless for other counts) is result 1,
  // and the count is tested before the direction.
  if (n > kLargestCount || n < 2 || (n & (n - 1)) != 0) return 1;
  if (direction != kInverse && direction != kForward) return 3;
  // The number of stages, log2 N: for a power of two the truncation of
  // ln N / ln 2 + 0.1 is exactly its count of trailing zero bits.
  const int stages = __builtin_ctz(static_cast<unsigned>(n));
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

  // The bit-reversal permutation: its exchanges are the pairs i < j.
  for (int p = 0; p < t.swap_count[stages]; ++p) {
    swap_points(re, im, t.swap_first[stages][p], t.swap_second[stages][p]);
  }

  if (n == 2) {
    butterfly_in_registers(re[0], im[0], re[1], im[1], t.twiddle_re[0], t.twiddle_im[0]);
  } else {
    first_two_stages(n, re, im, t);
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    if (has_avx2 && four_lanes_allowed) {
      wide_stages_avx2(n, stages, re, im, t);
    } else {
      wide_stages_sse2(n, stages, re, im, t);
    }
  }

  if (direction == kForward) {
    // Dividing by a power of two and multiplying by its exact reciprocal give
    // the same bits.
    const double reciprocal = 1.0 / n;
    const Pair scale = {reciprocal, reciprocal};
    for (int k = 0; k < n; k += 2) {
      Pair r, i;
      load(r, re + k);
      load(i, im + k);
      r = r * scale;
      i = i * scale;
      store(re + k, r);
      store(im + k, i);
    }
  }

  if (progress != kNoWindow) w_close(progress);
  return 0;
}
