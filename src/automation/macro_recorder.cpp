// The macro recorder: a learning flag and up to 200 key words, taken from the
// raw keys the PC delivers (the keys the user types; the player's keys never
// pass there). Stopping writes them to macro_path + "learn.mac" as 16-bit
// little-endian words, without the last three keys.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "automation/error_box.h"
#include "automation/macro.h"
#include "automation/macro_recorder.h"
#include "core/system_parameters.h"
#include "pc/file_save.h"
#include "pc/pc.h"
#include "ui/console.h"

namespace {

struct Recorder {
  bool learning = false;
  uint16_t keys[kRecorderCapacity] = {};
  int count = 0;
};

Recorder recorder;

// A key as the recorder stores it: an extended key keeps only its scan code
// (high byte), an ordinary key only its character (low byte).
uint16_t stored_word(uint16_t key) {
  return (key & 0x00FF) == 0 ? static_cast<uint16_t>(key & 0xFF00) : static_cast<uint16_t>(key & 0x00FF);
}

void record_key(uint16_t key) {
  if (macro_playing() || !recorder.learning) return;
  if (recorder.count < kRecorderCapacity) recorder.keys[recorder.count++] = stored_word(key);
}

// A file that cannot be written is told in an error box; the learn.mac of
// before then stays whole.
void write_learned_keys() {
  const SystemParameters& p = params;
  const std::string path = std::string(p.macro_path, strnlen(p.macro_path, sizeof p.macro_path)) + "learn.mac";
  // The last three keys typed the stop command.
  const int count = recorder.count > 3 ? recorder.count - 3 : recorder.count;
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes.push_back(static_cast<char>(recorder.keys[i] & 0xFF));
    bytes.push_back(static_cast<char>(recorder.keys[i] >> 8));
  }
  if (pc::save_file(path.c_str(), bytes.data(), bytes.size()) != 0) report_file_not_saved(path.c_str(), errno);
}

}  // namespace

void install_macro_clock_hook() { pc::set_key_tap(record_key); }

void remove_macro_clock_hook() { pc::set_key_tap(nullptr); }

void toggle_macro_recorder() {
  if (macro_playing()) return;
  if (recorder.learning) {
    recorder.learning = false;
    tone(880, 4);
    write_learned_keys();
  } else {
    // Only keys typed from now on are recorded.
    recorder.count = 0;
    recorder.learning = true;
    tone(261, 4);
  }
}

bool macro_learning() { return recorder.learning; }

void reset_macro_recorder() { recorder = Recorder{}; }
