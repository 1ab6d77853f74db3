// The simulated instrument's answers: command parsing, the acknowledge, the
// waveform record and its checksum, the test signals and the faults.
#include "pm97/instrument.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pm97 {

namespace {

// The ramp counts on this length: k / 2 reaches exactly 255 at the last sample, k = 511. The
// record's header announces the same number, so the two can't drift apart.
constexpr int kSamples = 512;
constexpr double kPi = 3.14159265358979323846;

// The same linear congruential generator as many a C library's rand().
uint8_t random_byte(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  // Bits 16 to 23 are taken because the low bits of a generator modulo a power of two repeat after
  // very short periods.
  return static_cast<uint8_t>(*state >> 16);
}

// A plain cast would wrap 256 to 0; this holds it at 255.
uint8_t clamp_count(long value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

std::string upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The table's order is the code's order: 101 is the first entry, 107 gives kNames[6], "Memory 4".
// A code outside 101 to 111 must not reach the index.
const char* source_name(int code) {
  static const char* const kNames[] = {"Channel A", "Channel B", "Channel A+-B", "Temp 1",
                                       "Temp 2",    "Temp 3",    "Memory 4",     "Memory 5",
                                       "Memory 6",  "Memory 7",  "Memory 8"};
  return code >= 101 && code <= 111 ? kNames[code - 101] : "Unknown";
}

const char* signal_word(Signal s) {
  switch (s) {
    case Signal::kSine: return "sine";
    case Signal::kSquare: return "square";
    case Signal::kNoise: return "noise";
    case Signal::kRamp: return "ramp";
  }
  return "";
}

// "PC", the speed in digits (the workbench sends five, or "1200" to return),
// ",N,8,1" in either case: the speed, or 0 when the command is not that.
int speed_command(const std::string& command) {
  // The comma's place bounds the digits: at 3 there is one, at 7 there are five. "PC1200,N,8,1"
  // has it at 6. Five digits at most also keep atoi within an int.
  const size_t comma = command.find(',');
  if (comma == std::string::npos || comma < 3 || comma > 7 || upper(command.substr(0, 2)) != "PC") return 0;
  for (size_t i = 2; i < comma; ++i)
    if (!std::isdigit(static_cast<unsigned char>(command[i]))) return 0;
  // The whole tail is compared, so anything after the last "1" refuses the command.
  if (upper(command.substr(comma)) != ",N,8,1") return 0;
  return std::atoi(command.substr(2, comma - 2).c_str());
}

}  // namespace

// One generator state serves both the noise waveform and the garbage, so the same seed and the
// same sequence of commands repeat the same bytes.
Instrument::Instrument(const Settings& settings) : settings_(settings), state_(settings.seed) {}

uint8_t Instrument::next_random() { return random_byte(&state_); }

// Expects the name in upper case, as hear() passes it; the comparison is exact.
bool Instrument::fails(const std::string& command_name) const {
  if (settings_.fault == Fault::kNone) return false;
  if (!settings_.fault_on.empty()) return settings_.fault_on == command_name;
  // Without a command named, silence covers every command, the rest the query.
  return settings_.fault == Fault::kSilent || command_name == "QW";
}

std::string Instrument::noise(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(next_random());
  return bytes;
}

std::string Instrument::samples(const Settings& s, uint32_t* seed) {
  std::string bytes;
  // With the amplitude held to 1 to 127, 128 - a and 128 + a stay within 1 to 255.
  const int a = s.amplitude < 1 ? 1 : s.amplitude > 127 ? 127 : s.amplitude;
  for (int k = 0; k < kSamples; ++k) {
    long count = 128;
    switch (s.signal) {
      case Signal::kSine: count = 128 + std::lround(a * std::sin(2.0 * kPi * s.cycles * k / kSamples)); break;
      // Integer division numbers the half periods, and even ones are high. With 4 cycles, k = 0 to
      // 63 gives 0 (high) and 64 to 127 gives 1 (low).
      case Signal::kSquare: count = ((k * s.cycles * 2 / kSamples) % 2 == 0) ? 128 + a : 128 - a; break;
      // Scales a byte to 2a + 1 levels around 128. For a = 100, byte 0 gives 28 and byte 255 gives
      // 28 + 255 * 201 / 256 = 228.
      case Signal::kNoise: count = 128 - a + static_cast<long>(random_byte(seed)) * (2 * a + 1) / 256; break;
      case Signal::kRamp:
        count = k / 2;  // every code from 0 to 255, twice
        break;
    }
    bytes += static_cast<char>(clamp_count(count));
  }
  return bytes;
}

std::string Instrument::record(int source_code) {
  const std::string data = samples(settings_, &state_);
  // The checksum covers the sample bytes alone, not the header, and keeps the low eight bits. The
  // ramp sums to 2 * 32640 = 65280, so its checksum is 0.
  unsigned sum = 0;
  for (unsigned char c : data) sum += c;
  char header[256];
  // Field 1 starts with a character the reader drops.
  std::snprintf(header, sizeof header, "#%s %s,PM97,%d,%.9g,V,%.9g,%.9g,%d,8,", source_name(source_code),
                signal_word(settings_.signal), source_code, settings_.offset, settings_.scale,
                settings_.interval, kSamples);
  // The samples follow the header's last comma directly. They are held in a std::string, so zero
  // bytes, such as the ramp's first two, don't end the record.
  return header + data + static_cast<char>(sum & 0xFF);
}

// Builds the good answer first, then lets the fault spoil it. The caller sends the bytes at the
// old speed and takes up new_speed only once they have gone out.
Answer Instrument::hear(const std::string& command) {
  Answer answer;
  const std::string name = upper(command.substr(0, 2));
  const int new_speed = speed_command(command);
  bool known = new_speed > 0;
  std::string good;  // what the instrument sends when nothing fails
  if (new_speed > 0) {
    good = "0";
    answer.note = "acknowledged, now at " + std::to_string(new_speed);
  } else if (name == "QW" && command.size() == 5) {
    const int source = std::atoi(command.substr(2).c_str());
    known = source >= 101 && source <= 111;
    if (known) {
      // The record is made even if a fault then drops it, so a noise signal moves the generator on
      // all the same.
      good = "0" + record(source);
      answer.note = "waveform of " + std::string(source_name(source));
    }
  } else if (upper(command) == "AT") {
    known = true;
    good = "0";
    answer.note = "trigger armed";
  }
  // Refusal comes before the faults, so an unknown command gets "1" whatever fault is set.
  if (!known) {
    answer.bytes = "1";
    answer.note = "not a command";
    return answer;
  }
  if (!fails(name)) {
    answer.bytes = good;
    answer.new_speed = new_speed;
    return answer;
  }
  switch (settings_.fault) {
    case Fault::kSilent: answer.note = "silent"; break;
    case Fault::kGarbage:
      answer.bytes = noise(40);
      // A leading '0' would pass for the acknowledge.
      if (answer.bytes[0] == '0') answer.bytes[0] = '\xFF';
      answer.note = "garbage";
      break;
    case Fault::kShortBlock:
      // A record is cut to 300 bytes, acknowledge included. A lone "0" gives 1 / 2 + 1 = 1 and
      // stays whole.
      answer.bytes = good.substr(0, good.size() > 300 ? 300 : good.size() / 2 + 1);
      answer.note = "cut short";
      break;
    case Fault::kBadChecksum:
      answer.bytes = good;
      // The last byte of a QW answer is the checksum; 255 wraps to 0. An answer that is only the
      // acknowledge turns from "0" into "1".
      answer.bytes.back() = static_cast<char>(answer.bytes.back() + 1);
      answer.note = "bad checksum";
      break;
    case Fault::kEndless:
      answer.bytes = good;
      // The bytes themselves are complete; the flag makes the sender go on with blocks from
      // noise() until the next command it understands.
      answer.endless = true;
      answer.note = "never ends";
      break;
    case Fault::kEarlyBytes:
      answer.bytes = "\r\n" + good;
      answer.note = "bytes before the acknowledge";
      break;
    case Fault::kNone: break;
  }
  // An instrument that said nothing sensible did not take the new speed.
  const bool acknowledged = settings_.fault != Fault::kSilent && settings_.fault != Fault::kGarbage;
  // Zero leaves the sender's speed as it was.
  answer.new_speed = acknowledged ? new_speed : 0;
  return answer;
}

// Names match exactly, in lower case; on false, `signal` is left untouched.
bool signal_named(const std::string& name, Signal* signal) {
  static const struct {
    const char* name;
    Signal signal;
  } kSignals[] = {{"sine", Signal::kSine},
                  {"square", Signal::kSquare},
                  {"noise", Signal::kNoise},
                  {"ramp", Signal::kRamp}};
  for (const auto& s : kSignals)
    if (name == s.name) {
      *signal = s.signal;
      return true;
    }
  return false;
}

// "none" is in the table too, so a fault can be switched off by name. An unknown name leaves
// `fault` as it was.
bool fault_named(const std::string& name, Fault* fault) {
  static const struct {
    const char* name;
    Fault fault;
  } kFaults[] = {
      {"none", Fault::kNone},        {"silent", Fault::kSilent},        {"garbage", Fault::kGarbage},
      {"short", Fault::kShortBlock}, {"checksum", Fault::kBadChecksum}, {"endless", Fault::kEndless},
      {"early", Fault::kEarlyBytes}};
  for (const auto& f : kFaults)
    if (name == f.name) {
      *fault = f.fault;
      return true;
    }
  return false;
}

}  // namespace pm97
