// The macro player: the open macro file, the last word read, a key the key
// buffer refused, the loop tables (start positions and counters of loops 0 to
// 9), the pause or run-delay deadline, and the name of the last macro. It runs
// as the keyboard module's idle source and feeds one key per call.
#include "automation/macro.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "automation/macro_recorder.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "pc/pc.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

constexpr int kIndicatorRow = 1, kIndicatorColumn = 75;
constexpr int kRecordsPerCall = 1000;

struct Player {
  std::FILE* file = nullptr;  // null: idle
  uint16_t last_word = 0;
  bool pending = false;       // last_word was refused by the key buffer
  long loop_start[kMacroLoops] = {};
  uint16_t loop_count[kMacroLoops] = {};
  uint32_t wait_from = 0;     // a pause or the run delay runs from this tick
  uint32_t wait_ticks = 0;    // 0: no wait
  char name[9] = "";
};

Player player;

std::string macro_file_path(const char* name) {
  const SystemParameters& p = params;
  const char* path = p.macro_path;
  return std::string(path, strnlen(path, sizeof p.macro_path)) + name + ".mac";
}

void set_name(const char* name) {
  std::strncpy(player.name, name, sizeof player.name - 1);
  player.name[sizeof player.name - 1] = '\0';
}

// Ticks from `from` to `to`, across midnight.
uint32_t ticks_since(uint32_t from, uint32_t to) {
  return (to + pc::kTicksPerDay - from) % pc::kTicksPerDay;
}

void start_wait(uint32_t count) {
  player.wait_from = pc::ticks();
  player.wait_ticks = count;
}

// A pause or run delay does not block: the player feeds nothing until it has
// passed, so the program still sees the keys typed meanwhile (Ctrl+End too).
bool waiting() {
  if (player.wait_ticks == 0) return false;
  if (ticks_since(player.wait_from, pc::ticks()) < player.wait_ticks) return true;
  player.wait_ticks = 0;
  return false;
}

bool read_word(uint16_t* word) {
  unsigned char bytes[2];
  if (std::fread(bytes, 1, 2, player.file) != 2) return false;
  *word = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool feed(uint16_t key) {
  if (k_addkey(key) != 0) {
    player.pending = true;
    return false;
  }
  player.pending = false;
  put_text_at("<MAC>", kIndicatorRow, kIndicatorColumn);
  // A negative delay (the -x switch takes a sign) waits nothing, as a tick wait
  // whose end lies in the past returns at once; cast unsigned it would never end.
  if (session.macro_run_delay > 0) start_wait(static_cast<uint32_t>(session.macro_run_delay));
  return true;
}

// Acts on a control record; false when its operands are missing (the macro ends).
bool run_control(uint16_t record) {
  uint16_t n = 0, value = 0;
  switch (record) {
    case kMacroLoopStart:
      if (!read_word(&n) || !read_word(&value)) return false;
      if (n < kMacroLoops) {  // other loop numbers are ignored
        player.loop_start[n] = std::ftell(player.file);
        player.loop_count[n] = value;
      }
      return true;
    case kMacroLoopEnd:
      if (!read_word(&n)) return false;
      // A loop that was never started (or has run out) goes on instead of
      // wrapping its counter round to 65535 passes.
      if (n < kMacroLoops && player.loop_count[n] > 1) {
        --player.loop_count[n];
        std::fseek(player.file, player.loop_start[n], SEEK_SET);
      } else if (n < kMacroLoops) {
        player.loop_count[n] = 0;
      }
      return true;
    case kMacroPause:
      if (!read_word(&value)) return false;
      start_wait(value & 0x7FFFu);
      return true;
    default:  // kMacroWaitKey: one typed key, then drop whatever else was typed
      k_readraw();
      k_flush();
      return true;
  }
}

void play(int32_t, int32_t) {
  if (player.file == nullptr) return;
  if (player.pending) {  // stays pending while the buffer is full
    feed(player.last_word);
    return;
  }
  // Control records feed nothing; reading on past them at once keeps a loop
  // from costing a keyboard wait per record (bounded, so the keyboard is
  // polled again even in a file of nothing but records).
  for (int records = 0; records < kRecordsPerCall; ++records) {
    if (waiting()) return;
    uint16_t word = 0;
    if (!read_word(&word)) {
      stop_macro();
      return;
    }
    player.last_word = word;
    if ((word & 0xFF00) != 0xFF00 || (word & 0xFF) < 1 || (word & 0xFF) > 4) {
      feed(word);
      return;
    }
    if (!run_control(word)) {
      stop_macro();
      return;
    }
    if (word == kMacroWaitKey) return;  // the typed key has been taken: poll again
  }
}

void stop_hot_key(uint16_t) { stop_macro(); }

// The macro dialog: the run delay and the name, the form starting at the name.
void ask_name_and_delay() {
  WindowHandle w = w_open(23, 7, 33, 4);
  if (w == kNoWindow) return;
  w_umessage(w, " Execute a macro ");
  FieldHandle delay = create_field("Rundelay [ 0 - 1000 ] ", "____");
  FieldHandle name = create_field("Filename to run   :   ", "________");
  if (delay != kNoField && name != kNoField) {
    // The class first: setting it refills the field, so the value comes after.
    f_range(delay, kClassDigits | kClassSpace);
    f_append(w, 1, 1, delay);
    f_setlong(delay, session.macro_run_delay, kEnable, kDisable, 0);
    f_range(name, kClassPrintable);
    f_append(w, 1, 2, name);
    f_setbuffer(name, player.name);
    f_batch(w, name);  // whatever key ends the form, its values are taken
    char text[sizeof player.name] = "";
    f_getstring(name, text, sizeof text);
    set_name(text);
    int32_t ticks = f_getlong(delay);
    session.macro_run_delay = (ticks < 0 || ticks > 1000) ? 1 : ticks;
  }
  w_close(w);
}

}  // namespace

int function_key_macro_number(uint16_t key) {
  const int scan = key >> 8;
  if (scan >= 0x3B && scan <= 0x44) return scan - 0x3B + 1;
  return scan - 0x54 + 11;
}

void function_key_macro_name(int number, char* out, size_t out_size) {
  static const char* const kFormats[] = {"FN%02d", "SHFTFN%02d", "CTRLFN%02d", "ALTFN%02d"};
  if (number < 1 || number > 40) {
    if (out_size > 0) out[0] = '\0';
    return;
  }
  const int group = (number - 1) / 10;
  std::snprintf(out, out_size, kFormats[group], number - 10 * group);
}

void execute_macro(int number) {
  if (number == 0) {
    ask_name_and_delay();
  } else if (number < 0) {
    set_name("zqauto");
  } else {
    char text[sizeof player.name + 8];
    function_key_macro_name(number, text, sizeof text);
    set_name(text);
  }
  if (player.file != nullptr) stop_macro();
  std::FILE* file = std::fopen(macro_file_path(player.name).c_str(), "rb");
  if (file == nullptr) return;
  player.file = file;
  player.pending = false;
  player.wait_ticks = 0;
  for (int i = 0; i < kMacroLoops; ++i) {
    player.loop_start[i] = 0;
    player.loop_count[i] = 0;
  }
  k_flush();
  k_activate(key::kCtrlEnd, stop_hot_key, kNoWindow);
  k_setidle(play);
}

void macro_dialog() { execute_macro(0); }

void run_startup_macro() { execute_macro(-1); }

void function_key_macro(uint16_t key) {
  if (player.file != nullptr) return;  // swallowed while a macro plays
  const int number = function_key_macro_number(key);
  if (number >= 1 && number <= 40) execute_macro(number);
}

void stop_macro() {
  if (player.file == nullptr) return;
  std::fclose(player.file);
  player.file = nullptr;
  player.pending = false;
  player.wait_ticks = 0;
  put_text_at("     ", kIndicatorRow, kIndicatorColumn);
  k_deactivate(key::kCtrlEnd, kNoWindow);
  // No idle source: a headless run whose key script is used up may end.
  k_setidle(nullptr);
}

bool macro_playing() { return player.file != nullptr; }

const char* macro_name() { return player.name; }

void reset_macros() {
  if (player.file != nullptr) std::fclose(player.file);
  player = Player{};
  reset_macro_recorder();
}
