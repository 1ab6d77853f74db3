// A stand-in for the PM97 on a pseudo-terminal: the test holds the master side,
// CORVANE_SERIAL names the slave, and a thread reads the commands the program
// sends (ended by a carriage return), records them and writes the answer a
// reply function gives. Every wait has a deadline, so a test never hangs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakePm97 {
 public:
  using Reply = std::function<std::string(const std::string& command)>;

  // Opens the pair and points CORVANE_SERIAL at the slave; no thread yet.
  FakePm97() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (!name) return;
    slave_name_ = name;
    // Held open so that the program closing its side does not hang the line up.
    slave_ = open(name, O_RDWR | O_NOCTTY);
    setenv("CORVANE_SERIAL", slave_name_.c_str(), 1);
  }
  ~FakePm97() {
    stop();
    unsetenv("CORVANE_SERIAL");
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ready() const { return master_ >= 0 && slave_ >= 0; }
  int master() const { return master_; }

  // Starts answering every command with reply(command) (nothing when "").
  void answer(Reply reply) {
    reply_ = std::move(reply);
    running_ = true;
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }
  // Writes bytes to the program as the instrument would.
  void send(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // Reads what the program sent within the deadline (a test's own check).
  std::string read_sent(size_t count, int deadline_ms = 2000) const {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  void run() {
    // No exchange of the tests lasts near this long.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string pending;
    while (running_ && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; ++i) {
        pending += buffer[i];
        if (buffer[i] != '\r') continue;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          commands_.push_back(pending);
        }
        const std::string reply = reply_(pending);
        pending.clear();
        if (!reply.empty()) send(reply);
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
  Reply reply_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> commands_;
};
