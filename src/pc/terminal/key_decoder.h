// Turns the bytes a terminal sends for a key press into PC key codes: escape
// sequences of the xterm, VT220, rxvt and Linux console families (function keys
// with Shift, Ctrl and Alt, cursor and editing keys, Shift-Tab, the keypad), Alt
// as an Esc prefix, control characters and UTF-8 text through code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::terminal {

// ---- The tables behind the decoder -----------------------------------------

// The keys that carry modifiers, whatever bytes announce them.
enum class NamedKey {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kTab, kEnter, kBackspace, kEscape,
};

// Modifier bits as xterm counts them (its parameter minus one).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;  // taken as Alt

// The PC key code of a named key with modifiers, 0 when the PC has none.
uint16_t pc_code_of(NamedKey key, int modifiers);

// The PC key code of Alt with a character key (Alt-A 0x1E00, Alt-1 0x7800), 0
// when the PC has none.
uint16_t pc_alt_code_of(int ascii);

// The code of a complete escape sequence (starting with Esc) by its syntax, or
// 0 when it names no PC key.
uint16_t decode_escape_sequence(const std::string& bytes);

// ---- The decoder -----------------------------------------------------------

// What get() returns besides a byte 0..255.
constexpr int kNoInput = -1;  // nothing arrived in the time allowed
constexpr int kResized = -2;  // the terminal changed its size

// Where the decoder reads from. get() waits up to `timeout_ms` (0: no wait) for
// the next byte; unget() puts bytes back so that the next get() returns them,
// last put back first.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int get(int timeout_ms) = 0;
  virtual void unget(int byte) = 0;
};

struct KeyEvent {
  enum Kind { kNone, kKey, kResize, kMouse } kind = kNone;
  uint16_t code = 0;  // the PC key code when kind is kKey
  // kMouse: the terminal cell (0-based) and the buttons down after the report
  // (bit 0 left, bit 1 right, bit 2 middle).
  int row = 0, column = 0, buttons = 0;
};

// An xterm SGR mouse report "ESC [ < b ; x ; y M" (press or motion) or "... m"
// (release), with the buttons down before it: the buttons after it and the
// 0-based cell. False when the bytes are no such report, or a wheel turn.
bool decode_mouse_report(const std::string& bytes, int buttons_before, int* buttons, int* row, int* column);

class KeyDecoder {
 public:
  // `escape_wait_ms` is how long a lone Esc waits for a following byte before it
  // counts as the Esc key; `utf8` says whether bytes from 0x80 up are UTF-8 (or,
  // when false, Latin-1).
  explicit KeyDecoder(ByteSource* source, bool utf8 = true, int escape_wait_ms = 25);

  // Teaches the decoder a sequence the terminal's description names (terminfo)
  // for a key with modifiers; it takes precedence over the built-in reading of
  // the same bytes.
  void add_sequence(const std::string& bytes, NamedKey key, int modifiers);

  // Reads one key press (or mouse report) without waiting for a first byte.
  // Returns kNone when no byte is there; unknown sequences, wheel turns and
  // device attribute replies are consumed and skipped.
  KeyEvent next();

 private:
  struct Learned {
    std::string bytes;
    NamedKey key;
    int modifiers;
  };
  uint16_t read_escape();
  uint16_t read_sequence(char introducer, int extra_modifiers);
  bool read_sequence_body(std::string* bytes);
  uint16_t read_text(int first);

  ByteSource* source_;
  bool utf8_;
  int escape_wait_ms_;
  std::vector<Learned> learned_;
  int mouse_buttons_ = 0;
  bool mouse_reported_ = false;
  KeyEvent mouse_;
};

}  // namespace pc::terminal
