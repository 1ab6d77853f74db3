// Time-domain convolution of two 1024-point memories: four transforms and one
// pass over the points, progress windows included, in nanoseconds per operation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "analysis/convolution.h"
#include "app/workbench.h"
#include "core/session.h"
#include "pc/pc.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

void fill_time_signal(int index, double frequency) {
  SignalMemory m = memory(index);
  for (int i = 0; i < kMaxPoints; ++i) {
    m.re[i] = std::sin(2.0 * 3.141592653589793 * frequency * i / kMaxPoints) + 0.25 * (i % 7);
    m.im[i] = 0.0;
  }
  m.descriptor.domain = 'T';
  m.descriptor.nb_points = kMaxPoints;
}

void BM_TimeDomainConvolution1024(benchmark::State& state) {
  pc::start_headless("");
  pc::set_video_mode(3);
  reset_workbench();
  fill_time_signal(0, 17.0);
  fill_time_signal(1, 3.0);
  // The result replaces memory 0; restoring it each time (a 16 KiB copy, small
  // beside the transforms) keeps every run on the same numbers.
  static double saved_re[kMaxPoints], saved_im[kMaxPoints];
  std::memcpy(saved_re, memory(0).re, sizeof saved_re);
  std::memcpy(saved_im, memory(0).im, sizeof saved_im);
  for (auto _ : state) {
    std::memcpy(memory(0).re, saved_re, sizeof saved_re);
    std::memcpy(memory(0).im, saved_im, sizeof saved_im);
    convolution();
    benchmark::DoNotOptimize(memory(0).re[5]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeDomainConvolution1024)->Unit(benchmark::kNanosecond);

}  // namespace
