// The PM97 as the simulator plays it: the commands it understands ("PC" to
// change its line speed, "QW" to send a waveform, "AT" to re-arm its
// trigger), the acknowledge '0', the waveform record (a header of nine
// comma-ended fields, 512 sample bytes with 128 the zero line, a checksum),
// its test signals, and the faults it shows on request. No input or output.
#pragma once

#include <cstdint>
#include <string>

namespace pm97 {

enum class Signal { kSine, kSquare, kNoise, kRamp };
enum class Fault { kNone, kSilent, kGarbage, kShortBlock, kBadChecksum, kEndless, kEarlyBytes };

struct Settings {
  Signal signal = Signal::kSine;
  int cycles = 4;          // periods of a sine or square in the record
  int amplitude = 100;     // peak in counts, 1 to 127
  double offset = 0.0;     // header field 4
  double scale = 0.01;     // header field 6: value per count
  double interval = 1e-4;  // header field 7: seconds between samples
  Fault fault = Fault::kNone;
  std::string fault_on;  // the command ("PC", "QW", "AT") whose answer fails; "" every one
  uint32_t seed = 1;     // of the noise and the garbage
};

// What the instrument does with a command it heard.
struct Answer {
  std::string bytes;     // sent at the instrument's speed, in order
  bool endless = false;  // after the bytes, noise follows until the next command
  int new_speed = 0;     // the speed the instrument takes once the bytes are sent; 0: unchanged
  std::string note;      // what happened, for the log
};

class Instrument {
 public:
  explicit Instrument(const Settings& settings);
  // A command, without its carriage return.
  Answer hear(const std::string& command);
  // More of an answer that never ends.
  std::string noise(size_t count);

  // The 512 sample bytes of a signal and the record with its header (source
  // code 101 to 111 names the trace).
  static std::string samples(const Settings& settings, uint32_t* seed);
  std::string record(int source_code);

 private:
  bool fails(const std::string& command_name) const;
  uint8_t next_random();

  Settings settings_;
  uint32_t state_;
};

// The names the options use: "sine", "square", "noise", "ramp"; "silent",
// "garbage", "short", "checksum", "endless", "early". False for other names.
bool signal_named(const std::string& name, Signal* signal);
bool fault_named(const std::string& name, Fault* fault);

}  // namespace pm97
