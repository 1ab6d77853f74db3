// The key decoder: the PC key code tables (plain, Shift, Ctrl, Alt columns), the
// reading of escape sequences by their syntax (CSI and SS3 with xterm modifier
// parameters, the rxvt and Linux console forms, CSI u), and the byte reader that
// splits the terminal's input into key presses.
#include "pc/terminal/key_decoder.h"

#include <cstdlib>

#include "pc/codepage.h"

namespace pc::terminal {
namespace {

// A byte of an escape sequence after the first must follow within this time;
// the terminal sends a sequence in one piece, a slow link may split it.
constexpr int kSequenceWaitMs = 60;
constexpr size_t kLongestSequence = 32;

constexpr uint8_t kEsc = 0x1B;

// PC key codes of each named key: plain, with Shift, with Ctrl, with Alt.
struct KeyColumns {
  uint16_t plain, shift, ctrl, alt;
};

constexpr KeyColumns kNamedKeyCodes[] = {
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    // Shift does not change the grey cursor and editing keys.
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x0009, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x000D, 0x000D, 0x000A, 0x1C00},  // Enter
    {0x0008, 0x0008, 0x007F, 0x0E00},  // Backspace
    {0x001B, 0x001B, 0x001B, 0x0100},  // Esc
};
static_assert(std::size(kNamedKeyCodes) == size_t(NamedKey::kEscape) + 1);

// Scan codes of the character keys of the US layout, for Alt with that key.
struct AltKey {
  char ch, shifted;
  uint8_t scan;
};

constexpr AltKey kAltKeys[] = {
    {'1', '!', 0x78}, {'2', '@', 0x79}, {'3', '#', 0x7A}, {'4', '$', 0x7B}, {'5', '%', 0x7C},
    {'6', '^', 0x7D}, {'7', '&', 0x7E}, {'8', '*', 0x7F}, {'9', '(', 0x80}, {'0', ')', 0x81},
    {'-', '_', 0x82}, {'=', '+', 0x83}, {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
};

// The numeric keypad in application mode: SS3 and a final letter.
struct KeypadKey {
  char final;
  char ch;
};

constexpr KeypadKey kKeypad[] = {
    {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'p', '0'},
    {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'},
    {'x', '8'}, {'y', '9'}, {'X', '='},
};

// The VT220 numbers of "CSI n ~" keys.
struct TildeKey {
  int number;
  NamedKey key;
};

constexpr TildeKey kTildeKeys[] = {
    {1, NamedKey::kHome},     {2, NamedKey::kInsert},    {3, NamedKey::kDelete},
    {4, NamedKey::kEnd},      {5, NamedKey::kPageUp},    {6, NamedKey::kPageDown},
    {7, NamedKey::kHome},     {8, NamedKey::kEnd},       {11, NamedKey::kF1},
    {12, NamedKey::kF2},      {13, NamedKey::kF3},       {14, NamedKey::kF4},
    {15, NamedKey::kF5},      {17, NamedKey::kF6},       {18, NamedKey::kF7},
    {19, NamedKey::kF8},      {20, NamedKey::kF9},       {21, NamedKey::kF10},
    {23, NamedKey::kF11},     {24, NamedKey::kF12},
};

// Final letters of "CSI 1;m X" and "SS3 X" keys.
struct LetterKey {
  char final;
  NamedKey key;
};

constexpr LetterKey kLetterKeys[] = {
    {'A', NamedKey::kUp},   {'B', NamedKey::kDown}, {'C', NamedKey::kRight},
    {'D', NamedKey::kLeft}, {'H', NamedKey::kHome}, {'F', NamedKey::kEnd},
    {'P', NamedKey::kF1},   {'Q', NamedKey::kF2},   {'R', NamedKey::kF3},
    {'S', NamedKey::kF4},
};

// A modifier parameter as xterm sends it (1 + bits), 0 when absent or nonsense.
int modifiers_of_parameter(int parameter) {
  if (parameter < 2 || parameter > 16) return 0;
  return parameter - 1;
}

// A character typed with modifiers, as CSI u and xterm's modifyOtherKeys report it.
uint16_t pc_code_of_character(int ch, int modifiers) {
  switch (ch) {
    case 9: return pc_code_of(NamedKey::kTab, modifiers);
    case 13: return pc_code_of(NamedKey::kEnter, modifiers);
    case 27: return pc_code_of(NamedKey::kEscape, modifiers);
    case 8:
    case 127: return pc_code_of(NamedKey::kBackspace, modifiers);
    default: break;
  }
  if (ch <= 0) return 0;
  if (ch < 0x80) {
    if (modifiers & (kAlt | kMeta)) return pc_alt_code_of(ch);
    if (modifiers & kCtrl) {
      if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return uint16_t(ch & 0x1F);
      if (ch == '@' || ch == '2' || ch == ' ') return 0x0300;  // Ctrl-2, the NUL key
      if (ch >= '[' && ch <= '_') return uint16_t(ch & 0x1F);
      return 0;
    }
    return ch >= 0x20 ? uint16_t(ch) : 0;
  }
  int code = unicode_to_cp437(char32_t(ch));
  return code > 0 ? uint16_t(code) : 0;
}

std::vector<int> split_parameters(const std::string& text) {
  std::vector<int> values;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(';', start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A sub-parameter (":") carries details we do not need.
    size_t colon = part.find(':');
    if (colon != std::string::npos) part.resize(colon);
    values.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return values;
}

uint16_t decode_csi(const std::string& body, int extra) {
  if (body.empty()) return 0;
  // The Linux console's F1..F5: "ESC [ [ A" to "ESC [ [ E".
  if (body.size() == 2 && body[0] == '[') {
    if (body[1] >= 'A' && body[1] <= 'E')
      return pc_code_of(NamedKey(int(NamedKey::kF1) + body[1] - 'A'), extra);
    return 0;
  }
  char final = body.back();
  std::string parameters = body.substr(0, body.size() - 1);
  // Private parameters ("<", ">", "?", "=") mark reports, not keys.
  if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') return 0;
  for (char c : parameters)
    if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) return 0;
  std::vector<int> p = split_parameters(parameters);

  if (final == '~' || final == '^' || final == '$' || final == '@') {
    int modifiers = extra | (p.size() >= 2 ? modifiers_of_parameter(p[1]) : 0);
    if (final == '^') modifiers |= kCtrl;  // rxvt marks Ctrl and Shift in the final byte
    if (final == '$') modifiers |= kShift;
    if (final == '@') modifiers |= kCtrl | kShift;
    if (final == '~' && p[0] == 27 && p.size() >= 3)  // xterm's modifyOtherKeys
      return pc_code_of_character(p[2], modifiers);
    for (const TildeKey& k : kTildeKeys)
      if (k.number == p[0]) return pc_code_of(k.key, modifiers);
    return 0;
  }
  if (final == 'u') {
    int modifiers = extra | (p.size() >= 2 ? modifiers_of_parameter(p[1]) : 0);
    return pc_code_of_character(p[0], modifiers);
  }
  int modifiers = extra | (p.size() >= 2 ? modifiers_of_parameter(p[1]) : 0);
  if (final == 'Z') return pc_code_of(NamedKey::kTab, modifiers | kShift);
  if (final >= 'a' && final <= 'd' && parameters.empty())  // rxvt's Shift with the arrows
    return pc_code_of(kLetterKeys[final - 'a'].key, modifiers | kShift);
  for (const LetterKey& k : kLetterKeys)
    if (k.final == final) return pc_code_of(k.key, modifiers);
  return 0;
}

uint16_t decode_ss3(const std::string& body, int extra) {
  if (body.empty()) return 0;
  char final = body.back();
  int modifiers = extra;
  if (body.size() > 1) {  // some terminals put the modifier between "ESC O" and the letter
    std::string digits = body.substr(0, body.size() - 1);
    for (char c : digits)
      if (c < '0' || c > '9') return 0;
    modifiers |= modifiers_of_parameter(std::atoi(digits.c_str()));
  }
  if (final == 'M') return pc_code_of(NamedKey::kEnter, modifiers);
  if (final >= 'a' && final <= 'd')  // rxvt's Ctrl with the arrows
    return pc_code_of(kLetterKeys[final - 'a'].key, modifiers | kCtrl);
  for (const LetterKey& k : kLetterKeys)
    if (k.final == final) return pc_code_of(k.key, modifiers);
  for (const KeypadKey& k : kKeypad)
    if (k.final == final) return pc_code_of_character(k.ch, modifiers);
  return 0;
}

uint16_t decode_sequence(const std::string& bytes, int extra) {
  if (bytes.size() < 3 || uint8_t(bytes[0]) != kEsc) return 0;
  if (bytes[1] == '[') return decode_csi(bytes.substr(2), extra);
  if (bytes[1] == 'O') return decode_ss3(bytes.substr(2), extra);
  return 0;
}

// A control character typed alone.
uint16_t pc_code_of_control(int byte) {
  switch (byte) {
    case 0: return 0x0300;     // Ctrl-@ is Ctrl-2 on the PC
    case 0x7F: return 0x0008;  // the terminal's Backspace, as DEL
    default: return uint16_t(byte);  // Tab 9, Enter 13, Ctrl-letters 1..26, 28..31
  }
}

}  // namespace

uint16_t pc_code_of(NamedKey key, int modifiers) {
  const KeyColumns& columns = kNamedKeyCodes[int(key)];
  if (modifiers & (kAlt | kMeta)) return columns.alt;
  if (modifiers & kCtrl) return columns.ctrl;
  if (modifiers & kShift) return columns.shift;
  return columns.plain;
}

uint16_t pc_alt_code_of(int ascii) {
  if (ascii == ' ') return 0x0020;  // Alt-Space gives the space itself
  for (const AltKey& k : kAltKeys)
    if (k.ch == ascii || k.shifted == ascii) return uint16_t(k.scan << 8);
  return 0;
}

uint16_t decode_escape_sequence(const std::string& bytes) { return decode_sequence(bytes, 0); }

// ---- The decoder -------------------------------------------------------------

bool decode_mouse_report(const std::string& bytes, int buttons_before, int* buttons, int* row, int* column) {
  if (bytes.size() < 9 || bytes.compare(0, 3, "\x1B[<") != 0) return false;
  const char final = bytes.back();
  if (final != 'M' && final != 'm') return false;
  long values[3] = {0, 0, 0};
  int count = 0;
  bool digits = false;
  for (size_t i = 3; i + 1 < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (ch >= '0' && ch <= '9') {
      if (count >= 3) return false;
      values[count] = values[count] * 10 + (ch - '0');
      if (values[count] > 100000) return false;
      digits = true;
    } else if (ch == ';' && digits && count < 2) {
      ++count;
      digits = false;
    } else {
      return false;
    }
  }
  if (count != 2 || !digits || values[1] < 1 || values[2] < 1) return false;
  const int b = int(values[0]);
  if (b & 64) return false;  // the wheel
  static constexpr int kBit[3] = {1, 4, 2};  // xterm's left, middle, right
  const int code = b & 3;
  int after = buttons_before;
  if (final == 'm') after = code == 3 ? 0 : after & ~kBit[code];
  else if (b & 32) after = code == 3 ? 0 : after | kBit[code];
  else if (code != 3) after |= kBit[code];
  *buttons = after;
  *column = int(values[1]) - 1;
  *row = int(values[2]) - 1;
  return true;
}

KeyDecoder::KeyDecoder(ByteSource* source, bool utf8, int escape_wait_ms)
    : source_(source), utf8_(utf8), escape_wait_ms_(escape_wait_ms) {}

void KeyDecoder::add_sequence(const std::string& bytes, NamedKey key, int modifiers) {
  if (bytes.size() < 2 || uint8_t(bytes[0]) != kEsc) return;  // only sequences are learned
  for (Learned& l : learned_) {
    if (l.bytes == bytes) {
      l.key = key;
      l.modifiers = modifiers;
      return;
    }
  }
  learned_.push_back({bytes, key, modifiers});
}

KeyEvent KeyDecoder::next() {
  for (;;) {
    int byte = source_->get(0);
    if (byte == kNoInput) return {};
    if (byte == kResized) return {KeyEvent::kResize, 0};
    uint16_t code;
    mouse_reported_ = false;
    if (byte == kEsc) code = read_escape();
    else if (byte < 0x20 || byte == 0x7F) code = pc_code_of_control(byte);
    else if (byte < 0x80) code = uint16_t(byte);
    else code = read_text(byte);
    if (mouse_reported_) return mouse_;
    if (code != 0) return {KeyEvent::kKey, code};
    // A sequence that names no PC key: skip it and look at what follows.
  }
}

// After an Esc: the Esc key itself, a sequence, or Alt with the next key.
uint16_t KeyDecoder::read_escape() {
  int byte = source_->get(escape_wait_ms_);
  if (byte == kNoInput) return 0x001B;
  if (byte == kResized) {
    source_->unget(byte);
    return 0x001B;
  }
  if (byte == '[' || byte == 'O') return read_sequence(char(byte), 0);
  if (byte == kEsc) {
    // Esc before a sequence is Alt with that key (the Meta-sends-Escape form);
    // otherwise these were two presses of Esc.
    int after = source_->get(escape_wait_ms_);
    if (after == '[' || after == 'O') return read_sequence(char(after), kAlt);
    if (after != kNoInput) source_->unget(after);
    source_->unget(kEsc);
    return 0x001B;
  }
  if (byte >= 0x80) return read_text(byte);  // Alt with a non-ASCII letter: the letter
  switch (byte) {
    case '\t': return pc_code_of(NamedKey::kTab, kAlt);
    case '\r': return pc_code_of(NamedKey::kEnter, kAlt);
    case 0x08:
    case 0x7F: return pc_code_of(NamedKey::kBackspace, kAlt);
    default: break;
  }
  if (byte >= 1 && byte <= 26) return pc_alt_code_of('a' + byte - 1);  // Ctrl-Alt-letter
  return pc_alt_code_of(byte);
}

// "ESC [" or "ESC O" has been read: the rest of the sequence, then its key.
uint16_t KeyDecoder::read_sequence(char introducer, int extra_modifiers) {
  std::string bytes;
  bytes += char(kEsc);
  bytes += introducer;
  if (!read_sequence_body(&bytes)) {
    // Nothing followed: the user typed Alt-[ or Alt-O (Alt-Shift-O).
    if (bytes.size() == 2) return pc_alt_code_of(introducer);
    return 0;
  }
  for (const Learned& l : learned_)
    if (l.bytes == bytes) return pc_code_of(l.key, l.modifiers | extra_modifiers);
  KeyEvent mouse;
  if (decode_mouse_report(bytes, mouse_buttons_, &mouse.buttons, &mouse.row, &mouse.column)) {
    mouse.kind = KeyEvent::kMouse;
    mouse_buttons_ = mouse.buttons;
    mouse_ = mouse;
    mouse_reported_ = true;
    return 0;
  }
  return decode_sequence(bytes, extra_modifiers);
}

// Reads up to and including the final byte. False when the sequence stops short
// or is broken by a byte that cannot belong to it (that byte is put back).
bool KeyDecoder::read_sequence_body(std::string* bytes) {
  const bool csi = (*bytes)[1] == '[';
  while (bytes->size() < kLongestSequence) {
    int byte = source_->get(kSequenceWaitMs);
    if (byte == kNoInput) return false;
    if (byte < 0x20 || byte > 0x7E) {
      source_->unget(byte);
      return false;
    }
    *bytes += char(byte);
    const size_t body = bytes->size() - 2;  // bytes after the introducer
    if (csi) {
      // "ESC [ [" is the Linux console's prefix of F1..F5: one more byte ends it.
      if (body == 1 && byte == '[') continue;
      if (body == 2 && (*bytes)[2] == '[') return true;
      if (byte >= 0x40 || byte == '$') return true;  // '$' ends rxvt's Shift keys
    } else {
      if (byte >= '0' && byte <= '9') continue;  // a modifier before the letter
      return true;
    }
  }
  return false;
}

// A byte from 0x80 up: the start of a UTF-8 character, or a Latin-1 one.
uint16_t KeyDecoder::read_text(int first) {
  char32_t u;
  if (!utf8_) {
    u = char32_t(first);
  } else {
    char bytes[4] = {char(first)};
    int length = (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 1;
    int have = 1;
    while (have < length) {
      int byte = source_->get(kSequenceWaitMs);
      if (byte == kNoInput) break;
      if (byte < 0 || (byte & 0xC0) != 0x80) {
        source_->unget(byte);
        break;
      }
      bytes[have++] = char(byte);
    }
    if (have < length || utf8_decode(bytes, size_t(have), &u) != have) return 0;
  }
  int code = unicode_to_cp437(u);
  return code > 0 ? uint16_t(code) : 0;
}

}  // namespace pc::terminal
