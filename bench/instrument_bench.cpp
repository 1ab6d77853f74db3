// The time from A to the record in the memory beyond the record's own
// duration (1024 points at 48 kHz: 21.3 ms), for sigrok's demo device and for
// the sound card on a PulseAudio server started here (a pipe source fed by a
// thread at a sound card's pace). The counter "beyond_record_ms" is the
// figure; the goal is at most 100.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "acquire/acquisition.h"
#include "acquire/port_setting.h"
#include "app/workbench.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "e2e/sound_server.h"
#include "pc/instrument.h"
#include "pc/pc.h"

namespace {

constexpr int kPoints = 1024;
constexpr long long kRate = 48000;

void acquire_from(benchmark::State& state, const char* instrument) {
  pc::start_headless("");
  pc::set_video_mode(3);
  reset_workbench();
  setenv("CORVANE_INSTRUMENT", instrument, 1);
  // A device that cannot be opened would stop the run at its error box.
  pc::OpenFailure failure;
  if (!pc::open_instrument(instrument, &failure)) {
    state.SkipWithError(failure.reason.c_str());
    return;
  }
  params.current_nb_points = kPoints;
  params.signal_source = 1;
  params.window_type = 0;
  set_instrument_rate(kRate);
  double seconds = 0;
  for (auto _ : state) {
    memory(session.active_memory).descriptor.domain = '-';
    const auto start = std::chrono::steady_clock::now();
    acquire_waveform();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (memory(session.active_memory).descriptor.domain != 'T') {
      state.SkipWithError("no record");
      break;
    }
  }
  const double record_ms = 1000.0 * kPoints / kRate;
  state.counters["record_ms"] = record_ms;
  if (state.iterations() > 0) state.counters["beyond_record_ms"] = 1000.0 * seconds / state.iterations() - record_ms;
  unsetenv("CORVANE_INSTRUMENT");
  pc::close_instrument_libraries();
}

void BM_AcquireFromSigrokDemo(benchmark::State& state) { acquire_from(state, "sigrok:demo"); }
BENCHMARK(BM_AcquireFromSigrokDemo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AcquireFromSoundServer(benchmark::State& state) {
  SoundServer server(SoundServer::Feed::kPatternInRealTime);
  if (!server.ready()) {
    state.SkipWithError("no sound server");
    return;
  }
  // The sound library finds the server by its runtime directory.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string before = runtime ? runtime : "";
  setenv("XDG_RUNTIME_DIR", server.directory().c_str(), 1);
  acquire_from(state, "sound");
  if (runtime) setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}
BENCHMARK(BM_AcquireFromSoundServer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
