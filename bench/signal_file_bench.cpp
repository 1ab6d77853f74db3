// Saving and loading a full 1024-point memory in the binary and in the ASCII
// signal-file form, in microseconds per file. Saves include the temporary file
// and the rename over the target; the files live in a scratch directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/session.h"
#include "files/signal_file.h"

namespace {

// A scratch directory holding one file of each form, made once.
struct Scratch {
  std::string dir;
  Scratch() {
    char pattern[] = "/tmp/corvane-bench-files-XXXXXX";
    dir = mkdtemp(pattern);
    reset_memories();
    SignalMemory m = memory(0);
    for (int i = 0; i < kMaxPoints; ++i) {
      m.re[i] = std::sin(0.37 * i) * 1.5e-3 + 0.25 * (i % 7);
      m.im[i] = -std::cos(0.11 * i) * 2.0e4;
    }
    m.descriptor.domain = 'T';
    m.descriptor.nb_points = kMaxPoints;
    set_description(m.descriptor, "Benchmark signal");
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string path(SignalFormat format) const {
    return dir + (format == SignalFormat::binary ? "/BIN.ffd" : "/ASC.ffd");
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

void save(benchmark::State& state, SignalFormat format) {
  const std::string path = scratch().path(format);
  SignalMemory m = memory(0);
  for (auto _ : state) {
    if (write_signal_file(path.c_str(), format, m.descriptor, m.re, m.im) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
}

void load(benchmark::State& state, SignalFormat format) {
  const std::string path = scratch().path(format);
  SignalMemory m = memory(0);
  write_signal_file(path.c_str(), format, m.descriptor, m.re, m.im);
  for (auto _ : state) {
    if (read_signal_file(path.c_str(), memory(1)) != kSignalLoaded) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(memory(1).re[kMaxPoints - 1]);
  }
}

void BM_SaveBinary1024(benchmark::State& state) { save(state, SignalFormat::binary); }
void BM_SaveAscii1024(benchmark::State& state) { save(state, SignalFormat::ascii); }
void BM_LoadBinary1024(benchmark::State& state) { load(state, SignalFormat::binary); }
void BM_LoadAscii1024(benchmark::State& state) { load(state, SignalFormat::ascii); }

BENCHMARK(BM_SaveBinary1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAscii1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadBinary1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAscii1024)->Unit(benchmark::kMicrosecond);

}  // namespace
