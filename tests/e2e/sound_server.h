// A PulseAudio server of the test's own, as the end-to-end tests of the sound
// card run it: its runtime directory and home in a fresh directory, the native
// protocol, and one capture device, "fromfile" (16-bit stereo at 48000 Hz),
// fed through a FIFO by a thread of the test. The feed is a known pattern, as
// fast as the server takes it or at the pace of a sound card (the benchmarks),
// or nothing at all (a device that delivers nothing). Ready when the server lists
// the device (within a deadline); stopped and cleaned up when the test ends.
// The benchmarks start it too, so it stands on its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

class SoundServer {
 public:
  enum class Feed { kPattern, kPatternInRealTime, kNothing };
  static constexpr int kRate = 48000;

  // The fed frame n: left (n mod 65536) - 32768, right 32767 - (n mod 65536),
  // so that one sample of either, or of their difference, tells where in the
  // pattern a record starts.
  static int16_t left(uint32_t n) { return static_cast<int16_t>(static_cast<int32_t>(n % 65536) - 32768); }
  static int16_t right(uint32_t n) { return static_cast<int16_t>(32767 - static_cast<int32_t>(n % 65536)); }

  explicit SoundServer(Feed feed) {
    char pattern[] = "/tmp/corvane-sound-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    signal(SIGPIPE, SIG_IGN);  // the feed outlives a server the test stops
    pid_ = fork();
    if (pid_ == 0) {
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      setenv("HOME", dir_.c_str(), 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string source = "module-pipe-source source_name=fromfile file=" + fifo() +
                                 " format=s16le rate=48000 channels=2";
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "-L", "module-native-protocol-unix", "-L", source.c_str(), nullptr);
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (output_of(environment() + " pactl list short sources 2>/dev/null").find("fromfile") != std::string::npos) {
        ready_ = true;
        break;
      }
      usleep(50 * 1000);
    }
    if (!ready_) return;
    // The server made the FIFO and reads it; a writer opens it without waiting.
    fd_ = open(fifo().c_str(), O_WRONLY | O_NONBLOCK);
    if (fd_ >= 0 && feed != Feed::kNothing)
      feeder_ = std::thread([this, feed] { feed_pattern(feed == Feed::kPatternInRealTime); });
  }
  ~SoundServer() {
    stopping_ = true;
    if (feeder_.joinable()) feeder_.join();
    stop();
    if (fd_ >= 0) close(fd_);
    if (!dir_.empty()) output_of("rm -rf '" + dir_ + "'");
  }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool ready() const { return ready_ && fd_ >= 0; }
  // The server's runtime directory (its socket is pulse/native there).
  const std::string& directory() const { return dir_; }
  // The variables that lead a program to this server.
  std::string environment() const { return "XDG_RUNTIME_DIR='" + dir_ + "' HOME='" + dir_ + "'"; }
  // True once a program records from the device (within a deadline).
  bool wait_for_recording() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!output_of(environment() + " pactl list short source-outputs 2>/dev/null").empty()) return true;
      usleep(20 * 1000);
    }
    return false;
  }
  // Ends the server (a sound server that goes away under a recording).
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  std::string fifo() const { return dir_ + "/feed"; }
  static std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      pclose(pipe);
    }
    return out;
  }
  // Writes the pattern until the test ends, as fast as the server takes it or
  // one block every 128 frames' time, in blocks of at most PIPE_BUF bytes:
  // each goes into the FIFO whole or not at all, so the server never reads
  // half a frame.
  void feed_pattern(bool real_time) {
    const size_t kFrames = real_time ? 128 : 1024;  // 4096 bytes at most
    std::vector<int16_t> block(2 * kFrames);
    uint32_t n = 0;
    bool pending = false;
    auto next = std::chrono::steady_clock::now();
    while (!stopping_) {
      if (!pending) {
        if (real_time) {
          next += std::chrono::microseconds(1000000LL * static_cast<long long>(kFrames) / kRate);
          std::this_thread::sleep_until(next);
        }
        for (size_t i = 0; i < kFrames; ++i, ++n) {
          block[2 * i] = left(n);
          block[2 * i + 1] = right(n);
        }
        pending = true;
      }
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t out = write(fd_, block.data(), block.size() * 2);
      if (out < 0 && errno != EAGAIN) return;
      if (out > 0) pending = false;
    }
  }

  std::string dir_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool ready_ = false;
  std::atomic<bool> stopping_{false};
  std::thread feeder_;
};
