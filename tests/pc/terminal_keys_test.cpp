// The terminal key decoder fed with the bytes terminals send: escape sequences
// to PC key codes, Esc against Alt, text through code page 437.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "pc/terminal/key_decoder.h"

namespace {

using pc::terminal::ByteSource;
using pc::terminal::KeyDecoder;
using pc::terminal::KeyEvent;
using pc::terminal::kNoInput;
using pc::terminal::kResized;

// '\xFE' never occurs in these inputs as a byte of its own; in the test strings
// it marks a pause: the bytes after it arrive later than any wait of the decoder.
constexpr char kPause = '\xFE';

class ScriptedBytes final : public ByteSource {
 public:
  explicit ScriptedBytes(const std::string& bytes) {
    for (char c : bytes) script_.push_back(c == kPause ? kNoInput : int(uint8_t(c)));
  }
  void push_resize_first() { script_.insert(script_.begin(), kResized); }
  int get(int timeout_ms) override {
    longest_wait_ = std::max(longest_wait_, timeout_ms);
    if (!pushed_.empty()) {
      int b = pushed_.back();
      pushed_.pop_back();
      return b;
    }
    if (next_ >= script_.size()) return kNoInput;
    return script_[next_++];
  }
  void unget(int byte) override { pushed_.push_back(byte); }
  bool exhausted() const { return next_ >= script_.size() && pushed_.empty(); }
  int longest_wait() const { return longest_wait_; }

 private:
  std::vector<int> script_;
  std::vector<int> pushed_;
  size_t next_ = 0;
  int longest_wait_ = 0;
};

std::vector<uint16_t> decode_all(ScriptedBytes* bytes, KeyDecoder* decoder) {
  std::vector<uint16_t> keys;
  while (!bytes->exhausted()) {
    KeyEvent e = decoder->next();
    if (e.kind == KeyEvent::kKey) keys.push_back(e.code);
  }
  return keys;
}

std::vector<uint16_t> decode(const std::string& input) {
  ScriptedBytes bytes(input);
  KeyDecoder decoder(&bytes);
  return decode_all(&bytes, &decoder);
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<uint16_t> keys;
};

// The PC codes as the BIOS gives them: the scan code in the high byte.
const Case kCases[] = {
    // Function keys, plain (SS3 for F1-F4, CSI n ~ above) and with modifiers.
    {"F1", "\x1bOP", {0x3B00}},
    {"F2", "\x1bOQ", {0x3C00}},
    {"F3", "\x1bOR", {0x3D00}},
    {"F4", "\x1bOS", {0x3E00}},
    {"F5", "\x1b[15~", {0x3F00}},
    {"F6", "\x1b[17~", {0x4000}},
    {"F7", "\x1b[18~", {0x4100}},
    {"F8", "\x1b[19~", {0x4200}},
    {"F9", "\x1b[20~", {0x4300}},
    {"F10", "\x1b[21~", {0x4400}},
    {"F11", "\x1b[23~", {0x8500}},
    {"Shift-F1", "\x1b[1;2P", {0x5400}},
    {"Shift-F5", "\x1b[15;2~", {0x5800}},
    {"Shift-F10", "\x1b[21;2~", {0x5D00}},
    {"Ctrl-F1", "\x1b[1;5P", {0x5E00}},
    {"Ctrl-F4", "\x1b[1;5S", {0x6100}},
    {"Ctrl-F10", "\x1b[21;5~", {0x6700}},
    {"Alt-F1", "\x1b[1;3P", {0x6800}},
    {"Alt-F10", "\x1b[21;3~", {0x7100}},
    {"Alt-F1 as Esc prefix", "\x1b\x1bOP", {0x6800}},
    {"Ctrl-Shift-F2 counts as Ctrl", "\x1b[1;6Q", {0x5F00}},
    {"Shift-F3 with the modifier after SS3", "\x1bO2R", {0x5600}},
    {"Linux console F1", "\x1b[[A", {0x3B00}},
    {"Linux console F5", "\x1b[[E", {0x3F00}},
    {"rxvt F1", "\x1b[11~", {0x3B00}},
    // Cursor and editing keys, normal and application cursor mode.
    {"Up", "\x1b[A", {0x4800}},
    {"Up in application mode", "\x1bOA", {0x4800}},
    {"Down", "\x1b[B", {0x5000}},
    {"Right", "\x1b[C", {0x4D00}},
    {"Left", "\x1b[D", {0x4B00}},
    {"Home", "\x1b[1~", {0x4700}},
    {"Home (xterm)", "\x1b[H", {0x4700}},
    {"Home (application)", "\x1bOH", {0x4700}},
    {"End", "\x1b[4~", {0x4F00}},
    {"End (xterm)", "\x1b[F", {0x4F00}},
    {"PgUp", "\x1b[5~", {0x4900}},
    {"PgDn", "\x1b[6~", {0x5100}},
    {"Ins", "\x1b[2~", {0x5200}},
    {"Del", "\x1b[3~", {0x5300}},
    {"Shift-Up is Up", "\x1b[1;2A", {0x4800}},
    {"Ctrl-Up", "\x1b[1;5A", {0x8D00}},
    {"Ctrl-Down", "\x1b[1;5B", {0x9100}},
    {"Ctrl-Left", "\x1b[1;5D", {0x7300}},
    {"Ctrl-Right", "\x1b[1;5C", {0x7400}},
    {"Ctrl-Home", "\x1b[1;5H", {0x7700}},
    {"Ctrl-End", "\x1b[1;5F", {0x7500}},
    {"Ctrl-PgUp", "\x1b[5;5~", {0x8400}},
    {"Ctrl-PgDn", "\x1b[6;5~", {0x7600}},
    {"rxvt Ctrl-Left", "\x1bOd", {0x7300}},
    {"rxvt Ctrl-PgUp", "\x1b[5^", {0x8400}},
    {"Alt-Up", "\x1b[1;3A", {0x9800}},
    {"Alt-Up as Esc prefix", "\x1b\x1b[A", {0x9800}},
    // Tab, Enter, Backspace, Esc.
    {"Tab", "\t", {0x0009}},
    {"Shift-Tab", "\x1b[Z", {0x0F00}},
    {"Ctrl-Tab (CSI u)", "\x1b[9;5u", {0x9400}},
    {"Ctrl-Tab (modifyOtherKeys)", "\x1b[27;5;9~", {0x9400}},
    {"Enter", "\r", {0x000D}},
    {"keypad Enter", "\x1bOM", {0x000D}},
    {"Alt-Enter", "\x1b\r", {0x1C00}},
    {"Backspace as DEL", "\x7f", {0x0008}},
    {"Backspace as Ctrl-H", "\x08", {0x0008}},
    {"Esc alone", "\x1b", {0x001B}},
    {"Esc twice", "\x1b\x1b", {0x001B, 0x001B}},
    {"Esc, then a late '[' and 'A'", std::string("\x1b") + kPause + "[A", {0x001B, '[', 'A'}},
    {"Alt-[ alone", std::string("\x1b[") + kPause, {0x1A00}},
    // Control characters and Alt with a character key.
    {"Ctrl-A", "\x01", {0x0001}},
    {"Ctrl-C", "\x03", {0x0003}},
    {"Ctrl-Z", "\x1a", {0x001A}},
    {"Ctrl-@", std::string(1, '\0'), {0x0300}},
    {"Ctrl-a (CSI u)", "\x1b[97;5u", {0x0001}},
    {"Alt-a", "\x1b" "a", {0x1E00}},
    {"Alt-X", "\x1bX", {0x2D00}},
    {"Alt-1", "\x1b" "1", {0x7800}},
    {"Alt-a (CSI u)", "\x1b[97;3u", {0x1E00}},
    // Text and the keypad.
    {"printable ASCII", "aZ~ ", {'a', 'Z', '~', ' '}},
    {"keypad digits and plus", "\x1bOp\x1bOy\x1bOk", {'0', '9', '+'}},
    {"UTF-8 letters", "\xC3\xA9\xC3\x84", {0x82, 0x8E}},
    {"UTF-8 sigma and frame", "\xCE\xA3\xE2\x94\x82", {0xE4, 0xB3}},
    {"a character without a code is skipped", "\xE2\x82\xAC" "b", {'b'}},
    {"a cut UTF-8 character is skipped", "\xC3" "A", {'A'}},
    // What names no key is consumed whole and skipped.
    {"bracketed paste mark", "\x1b[200~x", {'x'}},
    {"focus report", "\x1b[Iy", {'y'}},
    {"private report", "\x1b[?1;2cz", {'z'}},
    {"keypad centre", "\x1b[E\x1b[A", {0x4800}},
};

TEST(TerminalKeys, SequencesGiveThePcCodes) {
  for (const Case& c : kCases) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

TEST(TerminalKeys, KeysFollowingEachOtherStaySeparate) {
  std::string all;
  std::vector<uint16_t> expected;
  for (const Case& c : kCases) {
    // Pauses and lone introducers only make sense at the end of an input.
    if (c.bytes.find(kPause) != std::string::npos || c.bytes == "\x1b" || c.bytes == "\x1b\x1b")
      continue;
    all += c.bytes;
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
  }
  EXPECT_EQ(decode(all), expected);
}

TEST(TerminalKeys, EscAnswersWithinFiftyMilliseconds) {
  ScriptedBytes bytes("\x1b");
  KeyDecoder decoder(&bytes);
  KeyEvent e = decoder.next();
  EXPECT_EQ(e.kind, KeyEvent::kKey);
  EXPECT_EQ(e.code, 0x001B);
  EXPECT_GT(bytes.longest_wait(), 0);
  EXPECT_LE(bytes.longest_wait(), 50);
}

TEST(TerminalKeys, NothingTypedIsNoKey) {
  ScriptedBytes bytes("");
  KeyDecoder decoder(&bytes);
  EXPECT_EQ(decoder.next().kind, KeyEvent::kNone);
  EXPECT_EQ(bytes.longest_wait(), 0);  // polling never waits for a first byte
}

TEST(TerminalKeys, ResizeIsReportedBeforeTheKeysBehindIt) {
  ScriptedBytes bytes("\x1b[A");
  bytes.push_resize_first();
  KeyDecoder decoder(&bytes);
  EXPECT_EQ(decoder.next().kind, KeyEvent::kResize);
  KeyEvent e = decoder.next();
  EXPECT_EQ(e.kind, KeyEvent::kKey);
  EXPECT_EQ(e.code, 0x4800);
}

TEST(TerminalKeys, TerminalDescriptionOverridesTheBuiltInReading) {
  // A terminal whose description says its Shift-F1 sends what xterm sends for F11.
  ScriptedBytes bytes("\x1b[23~\x1b[23;5~\x1b\x1b[23~\x1b[24~");
  KeyDecoder decoder(&bytes);
  decoder.add_sequence("\x1b[23~", pc::terminal::NamedKey::kF1, pc::terminal::kShift);
  // Learned: Shift-F1; with an Esc prefix Alt-F1 wins; unlearned ones as built in.
  std::vector<uint16_t> expected = {0x5400, 0x8900, 0x6800, 0x8600};
  EXPECT_EQ(decode_all(&bytes, &decoder), expected);
}

TEST(TerminalKeys, Latin1TerminalText) {
  ScriptedBytes bytes("\xE9\xC4\xA4");  // é Ä ¤ in Latin-1; ¤ has no PC code
  KeyDecoder decoder(&bytes, /*utf8=*/false);
  std::vector<uint16_t> expected = {0x82, 0x8E};
  EXPECT_EQ(decode_all(&bytes, &decoder), expected);
}

}  // namespace

namespace {

// Mouse reports between keys: each gives its cell and the buttons down after
// it; wheel turns, broken reports and device attribute replies give nothing.
TEST(TerminalKeys, MouseReportsGiveCellsAndButtonsBetweenTheKeys) {
  struct Event {
    bool mouse;
    uint16_t key;
    int row, column, buttons;
  };
  const std::string input =
      "a\x1b[<0;10;5M"     // left press at column 10, row 5 (1-based)
      "\x1b[<32;11;5M"     // dragged with the left button
      "\x1b[<0;11;5m"      // left let go
      "\x1b[<2;80;25M"     // right press in the bottom-right cell
      "\x1b[<35;1;1M"      // moved with nothing down
      "\x1b[<64;3;3M"      // the wheel: nothing
      "\x1b[<1;3;3M"       // middle press
      "\x1b[<0;0;3M"       // column 0 does not exist: nothing
      "\x1b[<0;3M"         // a coordinate missing: nothing
      "\x1b[?63;1;2;4c"    // a device attributes reply: nothing
      "b";
  const Event expected[] = {
      {false, 'a', 0, 0, 0}, {true, 0, 4, 9, 1}, {true, 0, 4, 10, 1}, {true, 0, 4, 10, 0},
      {true, 0, 24, 79, 2},  {true, 0, 0, 0, 0}, {true, 0, 2, 2, 4},  {false, 'b', 0, 0, 0},
  };
  ScriptedBytes bytes(input);
  KeyDecoder decoder(&bytes);
  std::vector<KeyEvent> events;
  while (!bytes.exhausted()) {
    KeyEvent e = decoder.next();
    if (e.kind != KeyEvent::kNone) events.push_back(e);
  }
  ASSERT_EQ(events.size(), std::size(expected));
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& want = expected[i];
    EXPECT_EQ(events[i].kind, want.mouse ? KeyEvent::kMouse : KeyEvent::kKey) << i;
    if (!want.mouse) {
      EXPECT_EQ(events[i].code, want.key) << i;
      continue;
    }
    EXPECT_EQ(events[i].row, want.row) << i;
    EXPECT_EQ(events[i].column, want.column) << i;
    EXPECT_EQ(events[i].buttons, want.buttons) << i;
  }
}

}  // namespace
