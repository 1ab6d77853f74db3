// An sshd of the test's own, as the batch across machines needs one: a host key
// and a user key made for it, its own configuration and authorized keys, run as
// the current user on a free port of 127.0.0.1, ready when it says it listens
// (within a deadline), stopped when the test ends. The client side is an ssh
// command line with options of its own, so no file of the user's ~/.ssh is read.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/run_program.h"

class SshServer {
 public:
  SshServer() : dir_(make_temp_dir()) {
    const char* sshd = "/usr/sbin/sshd";
    if (access(sshd, X_OK) != 0) {
      failure_ = "sshd is not installed (Debian: openssh-server)";
      return;
    }
    if (run_command("ssh-keygen -q -t ed25519 -N '' -f '" + dir_ + "/host_key' && ssh-keygen -q -t ed25519 -N '' -f '" +
                    dir_ + "/user_key' && cp '" + dir_ + "/user_key.pub' '" + dir_ + "/authorized_keys' && echo ok") !=
        "ok\n") {
      failure_ = "ssh-keygen could not make the keys";
      return;
    }
    // Run as root, sshd wants its privilege-separation directory, which the
    // system's own start of sshd would have made.
    if (geteuid() == 0) mkdir("/run/sshd", 0755);
    // A port found free may be taken before sshd binds it: then another one.
    for (int attempt = 0; attempt < 10 && port_ == 0; ++attempt) start(sshd, free_port());
    if (port_ == 0) return;
    const std::string key = run_command("cut -d' ' -f1,2 '" + dir_ + "/host_key.pub'");
    write_file(dir_ + "/known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " + key + "[localhost]:" +
                                          std::to_string(port_) + " " + key);
  }
  ~SshServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    stopping_ = true;
    if (drain_.joinable()) drain_.join();
    if (log_ >= 0) close(log_);
    std::filesystem::remove_all(dir_);
  }
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Empty when the server runs; else why it could not start.
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  // The ssh command that reaches `host` (127.0.0.1 or localhost) on this
  // server, in the form GNU parallel takes as an sshlogin.
  std::string login(const std::string& host) const {
    return "ssh -F /dev/null -p " + std::to_string(port_) + " -i " + dir_ + "/user_key -o IdentitiesOnly=yes -o UserKnownHostsFile=" +
           dir_ + "/known_hosts -o StrictHostKeyChecking=yes -o BatchMode=yes -o ConnectTimeout=10 " + host;
  }

 private:
  static int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
      port = ntohs(a.sin_port);
    close(s);
    return port;
  }

  // Starts sshd on `port` and waits for its "Server listening" line; on a
  // failure to bind it returns with port_ still 0 and failure_ set.
  void start(const char* sshd, int port) {
    const passwd* user = getpwuid(geteuid());
    // Many logins in a short time from one address: no limit on them.
    const std::string config = "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " + dir_ +
                               "/host_key\nAuthorizedKeysFile " + dir_ + "/authorized_keys\nPidFile none\n" +
                               "StrictModes no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n" +
                               "UsePAM no\nPermitRootLogin prohibit-password\nAllowUsers " +
                               (user ? user->pw_name : "nobody") + "\nMaxStartups 100\nLogLevel INFO\n";
    // Newer sshd penalise an address that drops connections; older ones do
    // not know the option and refuse it.
    write_file(dir_ + "/sshd_config", config + "PerSourcePenalties no\n");
    if (run_command(std::string(sshd) + " -t -f '" + dir_ + "/sshd_config' 2>/dev/null && echo ok") != "ok\n")
      write_file(dir_ + "/sshd_config", config);
    int err[2];
    if (pipe(err) != 0) return;
    const std::string config_file = dir_ + "/sshd_config";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(err[1], STDERR_FILENO);
      close(err[0]);
      close(err[1]);
      execl(sshd, sshd, "-D", "-e", "-f", config_file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(err[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string said;
    const std::string ready = "Server listening on 127.0.0.1 port " + std::to_string(port) + ".";
    bool ended = false;
    while (said.find(ready) == std::string::npos && !ended && std::chrono::steady_clock::now() < end) {
      pollfd p{err[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c[256];
      const ssize_t n = read(err[0], c, sizeof c);
      if (n <= 0) ended = true;
      else said.append(c, static_cast<size_t>(n));
    }
    if (said.find(ready) != std::string::npos) {
      port_ = port;
      log_ = err[0];
      // sshd logs every login: read on, so that a full pipe never blocks it.
      failure_.clear();
      drain_ = std::thread([this] {
        char c[256];
        while (!stopping_) {
          pollfd p{log_, POLLIN, 0};
          if (poll(&p, 1, 100) > 0 && read(log_, c, sizeof c) <= 0) break;
        }
      });
      return;
    }
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    close(err[0]);
    failure_ = said.empty() ? "sshd said nothing within 20 s" : "sshd could not start: " + said;
  }

  std::string dir_;
  std::string failure_;
  int port_ = 0;
  pid_t pid_ = -1;
  int log_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread drain_;
};
