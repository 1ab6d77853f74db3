// Batches as whole processes, wall time: one headless run doing N pipelines
// (the default dual sine generated, transformed, its moments shown, saved under
// a name of its own) into one directory; the same N pipelines split over P
// parallel runs, saving into that one directory or each into its own; the
// numpy script doing the same work; and examples/fourier_batch.sh on 400 files
// against its numpy twin.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/session.h"
#include "files/signal_file.h"

// Each benchmark here starts real child processes and times them by the wall clock, from just
// before the first spawn until the last child has been reaped. Scratch directories, settings files
// and key scripts are prepared before the clock starts and removed after it stops, so only the
// processes are measured. That time reaches the library through SetIterationTime, which is why
// each registration asks for UseManualTime. An iteration counts only if its children exit with
// status 0; the program's own runs must also leave their last output file behind. Registration
// happens during static initialisation.
extern char** environ;

namespace {

// An absolute path is needed because posix_spawn, unlike posix_spawnp, does not search PATH.
const char kPython[] = "/usr/bin/python3";  // Debian's, with python3-numpy

// mkdtemp overwrites the X's in place, so the pattern is a writable local array and not a pointer
// to a literal. The caller removes the directory.
std::string make_dir() {
  char pattern[] = "/tmp/corvane-batch-XXXXXX";
  return mkdtemp(pattern);
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a child process is started to read it.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The first settings file, made once by the setup tool and copied into each
// fresh directory.
const std::string& settings_bytes() {
  // The lambda runs on the first call only; a failed setup leaves an empty string that later calls
  // return as well.
  static const std::string bytes = [] {
    std::string dir = make_dir();
    std::string command = std::string(CORVANE_SETUP_BINARY) + " " + dir + " >/dev/null";
    if (std::system(command.c_str()) != 0) return std::string();
    std::ifstream in(dir + "/SYSPAR.FFT", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove_all(dir);
    return text;
  }();
  return bytes;
}

// The key script of pipelines first .. first + count - 1, in command mode.
std::string pipeline_keys(int first, int count) {
  // For first = 12 and count = 13 the names run from R00012 to R00024. The closing keys are added
  // once, after the last pipeline, so one process handles the whole range.
  std::string keys;
  char name[16];
  for (int i = first; i < first + count; ++i) {
    std::snprintf(name, sizeof name, "R%05d", i);
    keys += "GSM<Enter><Enter><Enter><Enter><Enter><Enter>CFTCMD<Enter>SSB0";
    keys += name;
    keys += "<Enter><Enter>";
  }
  return keys + "QPRY";
}

// Starts a program in `cwd` with `extra` added to the environment, its standard
// output thrown away.
pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& extra) {
  // The extra entries come before the inherited ones, so a getenv that scans from the front finds
  // them first when a name occurs twice.
  std::vector<std::string> env_strings(extra);
  for (char** e = environ; *e; ++e) env_strings.push_back(*e);
  // Pointers are taken only once the string vectors are complete: a later push_back could move the
  // strings and leave the pointers dangling.
  std::vector<char*> env, args;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_copy(argv);
  for (auto& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The directory changes in the child alone, so parallel runs can each have their own while the
  // benchmark's stays as it was.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Goes on after a failure so that every started child is reaped before the caller deletes its
// directory. The pid < 0 test must come first, since waitpid(-1) would wait for any child at all.
bool all_succeed(const std::vector<pid_t>& pids) {
  bool good = true;
  for (pid_t pid : pids) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) good = false;
  }
  return good;
}

using Clock = std::chrono::steady_clock;

// N pipelines over P parallel runs, all saving into one fresh directory, or
// each run into a directory of its own.
void batch(benchmark::State& state, int n, int runs, bool own_directories) {
  const std::string keys_dir = make_dir();
  std::vector<std::string> key_files;
  for (int r = 0; r < runs; ++r) {
    // Integer bounds share out n without gaps or overlaps: for n = 100 and 8 runs, run 0 takes 0
    // to 11, run 1 takes 12 to 24, and the last run always ends at n - 1.
    const int first = n * r / runs, last = n * (r + 1) / runs;
    key_files.push_back(keys_dir + "/run" + std::to_string(r) + ".txt");
    write_text(key_files.back(), pipeline_keys(first, last - first));
  }
  char last_name[32];
  // Pipeline n - 1 belongs to the last run, so this name is looked for in the last run's
  // directory.
  std::snprintf(last_name, sizeof last_name, "/R%05d.ffd", n - 1);
  for (auto _ : state) {
    const std::string dir = make_dir();
    std::vector<std::string> run_dirs;
    for (int r = 0; r < runs; ++r) {
      run_dirs.push_back(own_directories ? dir + "/run" + std::to_string(r) : dir);
      std::filesystem::create_directories(run_dirs.back());
      // In a shared directory this rewrites the same bytes once per run, before any run has
      // started.
      write_text(run_dirs.back() + "/SYSPAR.FFT", settings_bytes());
    }
    const auto start = Clock::now();
    std::vector<pid_t> pids;
    for (int r = 0; r < runs; ++r)
      pids.push_back(spawn({CORVANE_BINARY, "-x"}, run_dirs[r],
                           {"CORVANE_DISPLAY=headless", "CORVANE_KEYS=" + key_files[r], "CORVANE_ON_ERROR=exit"}));
    const bool good = all_succeed(pids);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    const bool complete = std::filesystem::exists(run_dirs.back() + last_name);
    std::filesystem::remove_all(dir);
    if (!good || !complete) {
      state.SkipWithError("a run failed or left pipelines undone");
      break;
    }
  }
  std::filesystem::remove_all(keys_dir);
  // A rate counter is divided by the measured time: 20 iterations of 100 pipelines in 4 seconds
  // give 500 per second.
  state.counters["pipelines_per_s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                         benchmark::Counter::kIsRate);
}

bool have_numpy() {
  // The answer is kept, so the interpreter is started for this test only once per process.
  static const bool have = std::system((std::string(kPython) + " -c 'import numpy' 2>/dev/null").c_str()) == 0;
  return have;
}

// The numpy script doing the same N pipelines in one process.
void numpy_batch(benchmark::State& state, int n) {
  if (!have_numpy()) {
    state.SkipWithError("no numpy for /usr/bin/python3 (Debian: python3-numpy)");
    return;
  }
  for (auto _ : state) {
    const std::string dir = make_dir();
    const auto start = Clock::now();
    const bool good = all_succeed({spawn({kPython, std::string(CORVANE_SOURCE_DIR) + "/bench/numpy/pipelines.py",
                                          std::to_string(n), dir}, dir, {})});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    std::filesystem::remove_all(dir);
    if (!good) {
      state.SkipWithError("the numpy script failed");
      break;
    }
  }
}

// 400 signal files of 512 points: a sine of a few cycles and a little noise.
const std::string& spectra_inputs() {
  static const std::string dir = [] {
    std::string d = make_dir();
    static double re[kMaxPoints], im[kMaxPoints];
    // The generator starts from a fixed value and carries on from file to file, so the noise
    // differs between files but is the same in every benchmark process.
    uint32_t state = 1;
    for (int k = 0; k < 400; ++k) {
      for (int i = 0; i < 512; ++i) {
        state = state * 214013u + 2531011u;
        // The sine has 5 to 44 whole cycles, repeating every 40 files; the noise lies between 0
        // and 0.333.
        re[i] = std::sin(2 * M_PI * (5 + k % 40) * i / 512.0) + ((state >> 16) % 1000) / 3000.0;
        im[i] = 0.0;
      }
      MemoryDescriptor descriptor{};
      descriptor.domain = 'T';
      set_description(descriptor, "Test signal");
      descriptor.nb_points = 512;
      char name[32];
      std::snprintf(name, sizeof name, "/S%04d.ffd", k);
      write_signal_file((d + name).c_str(), SignalFormat::binary, descriptor, re, im);
    }
    return d;
  }();
  return dir;
}

// Both variants read the same input directory and write to a fresh output directory in each
// iteration.
void spectra(benchmark::State& state, bool with_numpy) {
  if (with_numpy && !have_numpy()) {
    state.SkipWithError("no numpy for /usr/bin/python3 (Debian: python3-numpy)");
    return;
  }
  const std::string in = spectra_inputs();
  for (auto _ : state) {
    const std::string out = make_dir();
    const auto start = Clock::now();
    const bool good =
        with_numpy
            ? all_succeed({spawn({kPython, std::string(CORVANE_SOURCE_DIR) + "/bench/numpy/fourier_batch.py", in, out}, out, {})})
            : all_succeed({spawn({"/bin/bash", std::string(CORVANE_SOURCE_DIR) + "/examples/fourier_batch.sh", in, out}, out,
                                 {std::string("CORVANE=") + CORVANE_BINARY,
                                  std::string("CORVANE_SETUP=") + CORVANE_SETUP_BINARY})});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // S0399 is the last of the 400 inputs, numbered from 0.
    const bool complete = std::filesystem::exists(out + "/S0399.ffd") && std::filesystem::exists(out + "/moments.txt");
    std::filesystem::remove_all(out);
    if (!good || !complete) {
      state.SkipWithError("the job failed");
      break;
    }
  }
}

int register_batches() {
  // hardware_concurrency may return 0 when the count is unknown.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> run_counts;
  // Powers of two below the core count, then the count itself: 12 cores give 1, 2, 4, 8, 12. The
  // strict comparison keeps 8 cores from listing 8 twice.
  for (int p = 1; p < cores; p *= 2) run_counts.push_back(p);
  run_counts.push_back(cores);
  for (int n : {100, 600, 1000, 10000}) {
    // Fixed counts stop the library from choosing its own: 20 iterations for 100 and 600
    // pipelines, 5 for 1000, 2 for 10000.
    const int iterations = n >= 10000 ? 2 : n >= 1000 ? 5 : 20;
    benchmark::RegisterBenchmark(("BM_BatchOneRun/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { batch(s, n, 1, false); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::RegisterBenchmark(("BM_NumpyBatch/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { numpy_batch(s, n); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
    // The 600-pipeline size is measured only as one run and with numpy.
    if (n == 600) continue;
    for (int p : run_counts) {
      if (p == 1) continue;  // the one-run case above
      const std::string runs = "/" + std::to_string(n) + "/runs:" + std::to_string(p);
      benchmark::RegisterBenchmark(("BM_BatchParallelRunsOneDirectory" + runs).c_str(),
                                   [n, p](benchmark::State& s) { batch(s, n, p, false); })
          ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
      benchmark::RegisterBenchmark(("BM_BatchParallelRunsOwnDirectories" + runs).c_str(),
                                   [n, p](benchmark::State& s) { batch(s, n, p, true); })
          ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
    }
  }
  benchmark::RegisterBenchmark("BM_SpectraExample/400", [](benchmark::State& s) { spectra(s, false); })
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("BM_NumpySpectra/400", [](benchmark::State& s) { spectra(s, true); })
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  return 0;
}

// Initialising this constant is what calls the registration, before main begins. The lambdas
// capture n and p by value because they run long after the loops have ended.
[[maybe_unused]] const int registered = register_batches();

}  // namespace
