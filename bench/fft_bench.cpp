// The forward transform for 32, 256 and 1024 points, in nanoseconds per
// transform, beside FFTW on the same sizes (planned once, out of place, its
// 1/N pass included). A third series shows what the progress window adds when
// the transform runs on a screen, as it does from the menus.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/fft.h"
#include "pc/pc.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

// A test signal; the in-place transform shrinks it by about sqrt(N) per pass,
// so it is put back every 64 passes (before its values come near the
// subnormal range), and that copy is timed with the transform.
struct Input {
  std::vector<double> re, im;
  explicit Input(int n) : re(n), im(n) {
    for (int i = 0; i < n; ++i) {
      re[i] = std::sin(0.37 * i) + 0.25 * (i % 7);
      im[i] = std::cos(0.11 * i) - 0.5 * (i % 3);
    }
  }
};

void run_transforms(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Input input(n);
  std::vector<double> re = input.re, im = input.im;
  int passes = 0;
  for (auto _ : state) {
    if (++passes == 64) {
      std::memcpy(re.data(), input.re.data(), n * sizeof(double));
      std::memcpy(im.data(), input.im.data(), n * sizeof(double));
      passes = 0;
    }
    benchmark::DoNotOptimize(fft(static_cast<int16_t>(n), kForward, re.data(), im.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// Without a screen: the transform alone (tests, batch work, other operations).
void BM_FftForward(benchmark::State& state) {
  if (pc::display_ready()) pc::reset();  // another benchmark may have left a screen
  if (pc::display_ready()) {
    state.SkipWithError("a screen is up: the progress window would be timed");
    return;
  }
  run_transforms(state);
}

// On the headless screen, as from the menus: the progress window opens and
// closes around every transform.
void BM_FftForwardWithProgressWindow(benchmark::State& state) {
  pc::start_headless("");
  pc::set_video_mode(3);
  w_reset();
  k_reset();
  run_transforms(state);
  pc::reset();
}

void BM_FftwForward(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Input input(n);
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* out = fftw_alloc_complex(n);
  const fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
  for (int i = 0; i < n; ++i) {  // planning with FFTW_MEASURE overwrites the arrays
    in[i][0] = input.re[i];
    in[i][1] = input.im[i];
  }
  const double scale = 1.0 / n;
  for (auto _ : state) {
    fftw_execute(plan);
    for (int k = 0; k < n; ++k) {
      out[k][0] *= scale;
      out[k][1] *= scale;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}

}  // namespace

BENCHMARK(BM_FftForward)->Arg(32)->Arg(256)->Arg(1024);
BENCHMARK(BM_FftwForward)->Arg(32)->Arg(256)->Arg(1024);
BENCHMARK(BM_FftForwardWithProgressWindow)->Arg(1024);
