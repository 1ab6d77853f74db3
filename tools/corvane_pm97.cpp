// corvane-pm97: a PM97 instrument on a pseudo-terminal, for trying and testing
// the acquisition without the instrument. It prints the device to give the
// workbench (CORVANE_SERIAL) on one line and answers what the workbench sends
// there as the instrument does: at the speed the last "PC" command set, paced
// as that many baud would carry it, and only when the workbench's line is set
// the same (it reads the line's speed and framing at every command).
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pm97/instrument.h"
#include "pm97/pty_line.h"
#include "tool_answers.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t stop_requested = 0;
void on_stop_signal(int) { stop_requested = 1; }

const char* const kUsage =
    "Usage: corvane-pm97 [options]\n"
    "A PM97 instrument on a pseudo-terminal. Prints the device on one line, then\n"
    "answers the workbench there until it is stopped (Ctrl+C, or a signal).\n"
    "\n"
    "  --signal NAME     the waveform: sine, square, noise, or ramp (every code 0 to\n"
    "                    255 twice, in order); default sine\n"
    "  --cycles N        periods of the sine or square in the 512 samples (default 4)\n"
    "  --amplitude N     peak in counts around the zero line 128, 1 to 127\n"
    "                    (default 100)\n"
    "  --offset V        the record's offset (default 0)\n"
    "  --scale V         the record's value per count (default 0.01)\n"
    "  --interval S      seconds between samples (default 0.0001)\n"
    "  --fault NAME      silent (no answer), garbage (noise instead of the answer),\n"
    "                    short (the record cut short), checksum (a wrong checksum),\n"
    "                    endless (noise after the record, until the next command),\n"
    "                    early (bytes before the acknowledge); default none\n"
    "  --fault-on CMD    the command whose answer fails: PC, QW or AT (default: every\n"
    "                    command for silent, QW for the others)\n"
    "  --link PATH       also make PATH a symbolic link to the device (removed at\n"
    "                    the end)\n"
    "  --log FILE        append a line per command: what was heard, the line speed\n"
    "                    and framing the workbench had set, and what it did\n"
    "  --seed N          start of the noise and the garbage (default 1)\n"
    "  --help            this text\n"
    "  --version         the program's name and version\n"
    "\n"
    "No environment variable is read.\n"
    "Exit status: 0 stopped by a signal; 1 no pseudo-terminal, or the link cannot be\n"
    "made; 2 a wrong option.\n"
    "\n"
    "Try it:  corvane-pm97 --link /tmp/pm97 &  then  CORVANE_SERIAL=/tmp/pm97 corvane\n";

struct Options {
  pm97::Settings instrument;
  std::string link;
  std::string log;
};

bool number_option(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(*value);
}

// False (and a message) for options it does not know.
bool parse_options(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    static const char* const kKnown[] = {"--signal", "--fault",  "--fault-on",  "--link", "--log",
                                         "--offset", "--scale",  "--interval", "--cycles", "--amplitude",
                                         "--seed"};
    bool known = false;
    for (const char* k : kKnown) known = known || name == k;
    if (!known) {
      std::fprintf(stderr, "corvane-pm97: unknown option %s (see --help)\n", name.c_str());
      return false;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "corvane-pm97: %s needs a value (see --help)\n", name.c_str());
      return false;
    }
    const char* value = argv[++i];
    double number = 0;
    bool ok = true;
    if (name == "--signal")
      ok = pm97::signal_named(value, &o->instrument.signal);
    else if (name == "--fault")
      ok = pm97::fault_named(value, &o->instrument.fault);
    else if (name == "--fault-on") {
      o->instrument.fault_on = value;
      for (char& c : o->instrument.fault_on)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (o->instrument.fault_on == "ALL") o->instrument.fault_on.clear();
      ok = o->instrument.fault_on.empty() || o->instrument.fault_on == "PC" ||
           o->instrument.fault_on == "QW" || o->instrument.fault_on == "AT";
    } else if (name == "--link")
      o->link = value;
    else if (name == "--log")
      o->log = value;
    else if (name == "--offset")
      ok = number_option(value, &o->instrument.offset);
    else if (name == "--scale")
      ok = number_option(value, &o->instrument.scale);
    else if (name == "--interval")
      ok = number_option(value, &o->instrument.interval);
    else if (name == "--cycles" || name == "--amplitude" || name == "--seed") {
      ok = number_option(value, &number) && number >= 0 && number <= 4e9;
      if (name == "--cycles") o->instrument.cycles = static_cast<int>(number);
      if (name == "--amplitude") o->instrument.amplitude = static_cast<int>(number);
      if (name == "--seed") o->instrument.seed = static_cast<uint32_t>(number);
    } else {
      std::fprintf(stderr, "corvane-pm97: unknown option %s (see --help)\n", name.c_str());
      return false;
    }
    if (!ok) {
      std::fprintf(stderr, "corvane-pm97: %s does not take '%s' (see --help)\n", name.c_str(), value);
      return false;
    }
  }
  return true;
}

// A command as the log shows it: control characters as escapes.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  return out;
}

// The instrument's side of the line: what it hears, what it still has to send.
class Simulator {
 public:
  Simulator(const Options& options, pm97::PtyLine& line)
      : options_(options), line_(line), instrument_(options.instrument) {}

  void run() {
    std::string heard;
    while (!stop_requested) {
      int timeout_ms = 100;
      if ((!pending_.empty() || endless_) && !line_full_) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next_due_ - Clock::now()).count();
        timeout_ms = wait < 0 ? 0 : static_cast<int>(wait) + 1;
      }
      // A full line (nobody reads the device) is waited on, not polled.
      pollfd p{line_.fd(), static_cast<short>(POLLIN | (line_full_ ? POLLOUT : 0)), 0};
      const int ready = poll(&p, 1, timeout_ms);
      if (ready < 0 && errno != EINTR) break;
      if (ready > 0 && (p.revents & POLLOUT)) {
        line_full_ = false;
        next_due_ = Clock::now();  // the rest goes on at the line's pace, not in a burst
      }
      if (ready > 0 && (p.revents & POLLIN)) {
        char bytes[256];
        const ssize_t n = ::read(line_.fd(), bytes, sizeof bytes);
        for (ssize_t i = 0; i < n; ++i) {
          if (bytes[i] != '\r') {
            if (heard.size() < 256) heard += bytes[i];
            continue;
          }
          command(heard);
          heard.clear();
        }
      }
      send_due();
    }
  }

 private:
  // Characters a second at the instrument's speed, 8N1: ten bits each.
  std::chrono::nanoseconds character_time() const {
    return std::chrono::nanoseconds(static_cast<int64_t>(1e9 * 10 / speed_));
  }

  void command(const std::string& text) {
    const pm97::LineSettings pc = line_.settings();
    std::string note;
    // The instrument hears the workbench only on a line set like its own
    // (within the two percent a UART takes); otherwise it hears noise.
    const bool same_speed = std::abs(pc.speed - speed_) * 50 <= speed_;
    const bool same_framing = pc.data_bits == 8 && pc.parity == 'N';
    if (!same_speed || !same_framing) {
      note = "not understood (the instrument runs at " + std::to_string(speed_) + " 8N1)";
    } else {
      // A new command ends an answer that never ends, and what was left of it.
      pending_.clear();
      sent_ = 0;
      endless_ = false;
      const pm97::Answer answer = instrument_.hear(text);
      pending_ = answer.bytes;
      endless_ = answer.endless;
      speed_after_ = answer.new_speed;
      note = answer.note + " (" + std::to_string(answer.bytes.size()) + " bytes)";
      if (Clock::now() > next_due_) next_due_ = Clock::now();
      if (pending_.empty() && !endless_) switch_speed();
    }
    log(printable(text) + " at " + std::to_string(pc.speed) + " " + pc.framing() + ": " + note);
  }

  void switch_speed() {
    if (speed_after_ > 0) speed_ = speed_after_;
    speed_after_ = 0;
  }

  // Sends what is due by now at the instrument's speed; a workbench that
  // listens at another speed gets noise instead.
  void send_due() {
    if (pending_.empty() && !endless_) return;
    const auto now = Clock::now();
    while (next_due_ <= now) {
      if (sent_ >= pending_.size()) {
        if (!endless_) break;
        pending_ = instrument_.noise(64);
        sent_ = 0;
      }
      char byte = pending_[sent_];
      const int pc_speed = line_.settings().speed;
      if (std::abs(pc_speed - speed_) * 50 > speed_) byte = static_cast<char>(byte ^ 0x5A);
      const ssize_t n = ::write(line_.fd(), &byte, 1);
      if (n != 1) {
        line_full_ = errno == EAGAIN || errno == EWOULDBLOCK;
        break;  // later
      }
      ++sent_;
      next_due_ += character_time();
    }
    if (sent_ >= pending_.size() && !endless_) {
      pending_.clear();
      sent_ = 0;
      switch_speed();
    }
  }

  void log(const std::string& text) {
    if (options_.log.empty()) return;
    std::FILE* f = options_.log == "-" ? stderr : std::fopen(options_.log.c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%s\n", text.c_str());
    if (f != stderr) std::fclose(f);
  }

  const Options& options_;
  pm97::PtyLine& line_;
  pm97::Instrument instrument_;
  int speed_ = 1200;  // the instrument starts at 1200 baud
  int speed_after_ = 0;
  std::string pending_;
  size_t sent_ = 0;
  bool endless_ = false;
  bool line_full_ = false;
  Clock::time_point next_due_ = Clock::now();
};

}  // namespace

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "corvane-pm97", kUsage)) return 0;
  Options options;
  if (!parse_options(argc, argv, &options)) return 2;
  pm97::PtyLine line;
  if (!line.ok()) {
    std::fprintf(stderr, "corvane-pm97: no pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  if (!options.link.empty()) {
    // Only a link (left by an earlier run) gives way: never a file or a directory.
    struct stat st {};
    if (::lstat(options.link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "corvane-pm97: %s exists and is not a link: not replaced\n",
                     options.link.c_str());
        return 1;
      }
      ::unlink(options.link.c_str());
    }
    if (::symlink(line.device_name().c_str(), options.link.c_str()) != 0) {
      std::fprintf(stderr, "corvane-pm97: cannot make %s: %s\n", options.link.c_str(), std::strerror(errno));
      return 1;
    }
  }
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  std::printf("%s\n", line.device_name().c_str());
  std::fflush(stdout);
  Simulator(options, line).run();
  // The link goes only while it still leads to this device.
  if (!options.link.empty()) {
    char target[4096];
    const ssize_t n = ::readlink(options.link.c_str(), target, sizeof target);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == line.device_name())
      ::unlink(options.link.c_str());
  }
  return 0;
}
