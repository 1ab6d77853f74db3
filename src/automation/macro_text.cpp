// The macro compiler and decompiler. The text is read line by line (so that a
// refusal can name its line) and item by item: a character, or a word between
// < and > that must close on its own line. Line ends themselves mean nothing.
#include "automation/macro_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "automation/macro.h"
#include "pc/codepage.h"
#include "pc/headless/key_script.h"

namespace {

// Counted in bytes of the written text, so a character that takes two or three bytes in UTF-8 uses
// up that many columns.
constexpr size_t kLineWidth = 72;  // where the decompiler breaks a long line
// The player masks this bit off a pause operand, so it changes no waiting time; the text form
// keeps it as the word "top" so that a file with the bit set compiles back to the same bytes.
constexpr uint16_t kPauseTopBit = 0x8000;

// Low byte first, the order in which the player's read_word puts a word together again.
void append_word(std::string& bytes, uint16_t word) {
  bytes.push_back(static_cast<char>(word & 0xFF));
  bytes.push_back(static_cast<char>(word >> 8));
}

// The test relies on the four control words being consecutive, 0xFF01 to 0xFF04.
bool is_control_word(uint16_t word) { return word >= kMacroLoopStart && word <= kMacroWaitKey; }

// The words of a <...> item, split at blanks.
std::vector<std::string> split_words(const std::string& inside) {
  // A run of blanks yields no empty words, so an item of nothing but blanks gives an empty list. A
  // tab does not split.
  std::vector<std::string> words;
  size_t at = 0;
  while (at < inside.size()) {
    size_t start = inside.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    size_t end = inside.find(' ', start);
    if (end == std::string::npos) end = inside.size();
    words.push_back(inside.substr(start, end - start));
    at = end;
  }
  return words;
}

// A decimal number from 0 to `most`, digits only.
bool parse_number(const std::string& text, long most, long* value) {
  // The limit of six characters keeps strtol far from overflow, and leading zeros count towards
  // it: "000005" is read as 5, "0000005" is refused.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *value = std::strtol(text.c_str(), nullptr, 10);
  return *value <= most;
}

// Turns the text into key and control words, appended to the caller's result as it goes. Its state
// spans lines: which loops are open, and whether a damaged ending has been met. So one object
// takes the lines of a text in order, and finish() comes after the last of them. After a refusal
// the bytes gathered so far are incomplete, and the caller drops them.
class Compiler {
 public:
  explicit Compiler(MacroCompilation* result) : result_(result) {}

  bool line(const std::string& text, int number) {
    number_ = number;
    size_t i = 0;
    while (i < text.size()) {
      // Lets text with CR LF line ends compile like text with LF alone; an Enter key has to be
      // written as an item.
      if (text[i] == '\r') {
        ++i;
        continue;
      }
      if (text[i] == '<') {
        size_t close = text.find('>', i + 1);
        if (close == std::string::npos) return fail("'<' without its '>' on this line (write <lt> for a '<')");
        const std::string inside = text.substr(i + 1, close - i - 1);
        // A comment adds no bytes, so it may stand even after a record that has to end the file. A
        // plain blank there is a key and is refused.
        if (!inside.starts_with('#') && !may_follow(inside)) return false;
        if (!item(inside)) return false;
        i = close + 1;
        continue;
      }
      if (!may_follow("")) return false;
      char32_t u;
      i += static_cast<size_t>(pc::utf8_decode(text.data() + i, text.size() - i, &u));
      // The key word is the code page 437 byte with a zero high byte, the form in which the
      // recorder stores ordinary keys. A code of 0 is refused too, so a NUL in the text ends the
      // compilation.
      int code = pc::unicode_to_cp437(u);
      if (code <= 0 || code > 0xFF) return fail("a character without a key of its own (U+" + hex(u, u > 0xFFFF ? 6 : 4) + ")");
      key(static_cast<uint16_t>(code));
    }
    return true;
  }

  // A missing end is no refusal, because the player jumps back at an end record and nowhere else;
  // without one it simply reads on.
  void finish() {
    for (int n = 0; n < kMacroLoops; ++n)
      if (open_loop_line_[n] != 0)
        warn(open_loop_line_[n], "<loop " + std::to_string(n) + "> is never ended: its body runs once");
  }

 private:
  static std::string hex(unsigned long value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return out;
  }

  // Returns false so that a caller can refuse and leave in one statement.
  bool fail(const std::string& why) {
    result_->error = "line " + std::to_string(number_) + ": " + why;
    return false;
  }
  void warn(int line, const std::string& what) {
    result_->warnings.push_back("line " + std::to_string(line) + ": " + what);
  }
  void key(uint16_t code) { append_word(result_->bytes, code); }

  // A damaged file ends with a cut record, a lone byte, or a cut record and
  // then a lone byte: nothing else may follow either. A refusal names the
  // line of that form, which is where the text went wrong (a loop without its
  // count, say), not the line of what follows it.
  enum class End { open, cut_record, closed };
  void cut_short(const std::string& inside, const char* lacks) {
    end_ = end_ == End::open ? End::cut_record : End::closed;
    ending_line_ = number_;
    ending_why_ = "<" + inside + "> lacks " + lacks + "; cut short, it may only end the file";
  }
  bool may_follow(const std::string& inside) {
    if (end_ == End::open || (end_ == End::cut_record && inside.starts_with("byte"))) return true;
    number_ = ending_line_;
    return fail(ending_why_);
  }

  bool item(const std::string& inside) {
    std::vector<std::string> words = split_words(inside);
    const std::string head = words.empty() ? std::string() : words[0];
    const size_t operands = words.empty() ? 0 : words.size() - 1;
    long n = 0, value = 0;
    if (!inside.empty() && inside[0] == '#') return true;  // a comment
    if (head == "loop") {
      if (operands > 2) return fail("<loop N COUNT> takes two numbers");
      if (operands >= 1 && !parse_number(words[1], 0xFFFF, &n)) return fail("bad loop number in <" + inside + ">");
      if (operands == 2 && !parse_number(words[2], 0xFFFF, &value)) return fail("bad loop count in <" + inside + ">");
      // The marker and the operands present are written before the record is declared cut, so
      // "<loop 3>" gives the bytes 01 FF 03 00.
      append_word(result_->bytes, kMacroLoopStart);
      if (operands >= 1) append_word(result_->bytes, static_cast<uint16_t>(n));
      if (operands < 2) {
        cut_short(inside, operands == 0 ? "its number and count (<loop N COUNT>)" : "its count (<loop N COUNT>)");
        return true;
      }
      // The count is the number of passes: with 3, the player's end record jumps back at 3 and at
      // 2 and goes on at 1. Counts 0 and 1 both run the body once.
      append_word(result_->bytes, static_cast<uint16_t>(value));
      // Out-of-range numbers are still written, since the player reads both operands before
      // ignoring them. Starting an open loop again replaces its line, so finish() warns of the
      // latest start.
      if (n >= kMacroLoops) warn(number_, "the player ignores loop numbers outside 0 to 9");
      else open_loop_line_[n] = number_;
      return true;
    }
    if (head == "end") {
      if (operands > 1) return fail("<end N> takes one number");
      if (operands == 1 && !parse_number(words[1], 0xFFFF, &n)) return fail("bad loop number in <" + inside + ">");
      append_word(result_->bytes, kMacroLoopEnd);
      if (operands == 0) {
        cut_short(inside, "its loop number (<end N>)");
        return true;
      }
      append_word(result_->bytes, static_cast<uint16_t>(n));
      if (n >= kMacroLoops) {
        warn(number_, "the player ignores loop numbers outside 0 to 9");
      } else if (open_loop_line_[n] == 0) {
        warn(number_, "<end " + std::to_string(n) + "> without its <loop " + std::to_string(n) + ">: it does nothing");
      } else {
        // Closing the loop here makes a second <end> with the same number draw the warning above.
        open_loop_line_[n] = 0;
      }
      return true;
    }
    if (head == "pause") {
      const bool top = operands == 2 && words[2] == "top";
      if (operands > 2 || (operands == 2 && !top)) return fail("<pause TICKS> or <pause TICKS top>");
      if (operands >= 1 && !parse_number(words[1], 0x7FFF, &value))
        return fail("bad tick count in <" + inside + "> (0 to 32767)");
      append_word(result_->bytes, kMacroPause);
      if (operands == 0) {
        cut_short(inside, "its tick count (<pause TICKS>)");
        return true;
      }
      // "<pause 18 top>" becomes 18 + 0x8000 = 0x8012, which the player masks back to 18 ticks.
      append_word(result_->bytes, static_cast<uint16_t>(value | (top ? kPauseTopBit : 0)));
      return true;
    }
    if (head == "wait") {
      if (operands != 0) return fail("<wait> takes nothing");
      append_word(result_->bytes, kMacroWaitKey);
      return true;
    }
    if (head == "byte") {
      // The length is tested first, so the comparisons after it look at exactly "0x" and two
      // digits.
      if (operands != 1 || words[1].size() != 4 || words[1].compare(0, 2, "0x") != 0 ||
          words[1].find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
        return fail("<byte 0xHH> takes one byte in hexadecimal");
      result_->bytes.push_back(static_cast<char>(std::strtol(words[1].c_str() + 2, nullptr, 16)));
      // One byte makes the file odd in length, and a word after it would be read shifted by a
      // byte. The player stops at a lone byte, as it cannot read a whole word.
      end_ = End::closed;
      ending_line_ = number_;
      ending_why_ = "<" + inside + "> is a lone byte: it may only end the file";
      return true;
    }
    if (head == "dump" || head == "ticks")
      return fail("<" + inside + "> belongs to key scripts; a macro cannot use it (write <pause TICKS>)");
    // The whole inside is looked up, not just its first word, so blanks count as part of the name.
    const int code = pc::key_code_of_name(inside);
    if (code < 0) return fail("unknown key <" + inside + ">");
    // As a key such a code would be taken for a control record by the player, which would then
    // swallow the following keys as operands.
    if (is_control_word(static_cast<uint16_t>(code)))
      return fail("<" + inside + "> is a control word: write <loop N COUNT>, <end N>, <pause TICKS> or <wait>");
    key(static_cast<uint16_t>(code));
    return true;
  }

  // Owned by the caller; it has to outlive the compiler.
  MacroCompilation* result_;
  int number_ = 0;
  End end_ = End::open;
  int ending_line_ = 0;     // the line of the form that ends the file
  std::string ending_why_;  // why nothing may follow it
  int open_loop_line_[kMacroLoops] = {};  // the line of each open loop, 0 when none
};

// ---- Decompiler ---------------------------------------------------------

std::string hex_word(uint16_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "<0x%04X>", word);
  return text;
}

// The written form of a key word (never a control word).
std::string key_text(uint16_t word) {
  if (word == ' ') return " ";
  // '<' is left out because it would open an item when the text is read back; it goes on to the
  // name lookup. '>' stands for itself, since it means something only after a '<'.
  if (word > ' ' && word < 0x7F && word != '<') return std::string(1, static_cast<char>(word));
  const std::string name = pc::key_name_of_code(word);
  if (!name.empty()) return "<" + name + ">";
  // The PC's own characters, where the character reads back as the same code.
  if (word >= 0x80 && word < 0xFF) {
    // Four bytes hold the longest UTF-8 character. The encoder fills them while the string's
    // arguments are evaluated, before the string copies them.
    char bytes[4];
    char32_t u = pc::cp437_to_unicode(static_cast<uint8_t>(word));
    if (pc::unicode_to_cp437(u) == word) return std::string(bytes, static_cast<size_t>(pc::utf8_encode(u, bytes)));
  }
  return hex_word(word);
}

// One written piece of a macro with its layout rules; the flags affect line breaks, not the
// meaning of the text.
struct Item {
  std::string text;
  bool own_line;     // a control record: a line of its own
  bool break_after;  // an Enter ends its line
};

uint16_t word_at(const std::string& bytes, size_t at) {
  // The casts to unsigned char stop a byte of 0x80 or more from being sign-extended into the high
  // byte. The caller guarantees that at + 1 is inside the string.
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::vector<Item> items_of(const std::string& bytes) {
  std::vector<Item> items;
  const size_t words = bytes.size() / 2;
  size_t w = 0;
  // Takes the next word as a number whatever its value, even one that looks like a control word,
  // just as the player reads operands. At the end of the words it returns false, and the record is
  // written in its cut form.
  auto operand = [&](std::string* out) {
    if (w >= words) return false;
    *out = std::to_string(word_at(bytes, 2 * w++));
    return true;
  };
  while (w < words) {
    const uint16_t word = word_at(bytes, 2 * w++);
    std::string a, b;
    switch (word) {
      case kMacroLoopStart:
        if (!operand(&a)) items.push_back({"<loop>", true, false});
        else if (!operand(&b)) items.push_back({"<loop " + a + ">", true, false});
        else items.push_back({"<loop " + a + " " + b + ">", true, false});
        break;
      case kMacroLoopEnd:
        items.push_back({operand(&a) ? "<end " + a + ">" : "<end>", true, false});
        break;
      case kMacroPause:
        if (!operand(&a)) {
          items.push_back({"<pause>", true, false});
        } else {
          // The stored word is split again: 32786 (0x8012) gives 18 and "top".
          const long ticks = std::strtol(a.c_str(), nullptr, 10);
          items.push_back({"<pause " + std::to_string(ticks & 0x7FFF) + ((ticks & kPauseTopBit) ? " top>" : ">"),
                           true, false});
        }
        break;
      case kMacroWaitKey:
        items.push_back({"<wait>", true, false});
        break;
      default:
        items.push_back({key_text(word), false, word == '\r'});
    }
  }
  // An odd length leaves one byte that belongs to no word; it is written last, where the compiler
  // accepts it.
  if (bytes.size() % 2 == 1) {
    char text[16];
    std::snprintf(text, sizeof text, "<byte 0x%02X>", static_cast<unsigned char>(bytes.back()));
    items.push_back({text, true, false});
  }
  return items;
}

}  // namespace

// On a refusal the result keeps its error and the warnings gathered before it, but no bytes. Empty
// text compiles to an empty macro.
bool compile_macro_text(const std::string& text, MacroCompilation* result) {
  *result = MacroCompilation{};
  Compiler compiler(result);
  size_t start = 0;
  int number = 1;
  // With <= a text ending in a line end gives one more, empty line, which adds nothing. At the
  // last line end is text.size(), so start passes it and the loop stops.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (!compiler.line(text.substr(start, end - start), number)) {
      result->bytes.clear();
      return false;
    }
    start = end + 1;
    ++number;
  }
  compiler.finish();
  return true;
}

std::string decompile_macro(const std::string& bytes) {
  std::string out;
  std::string line;
  std::vector<std::string> pending;  // the items of the line being laid out
  auto flush = [&]() {
    if (pending.empty()) return;
    // A blank at either end of a line would be lost to the eye and to editors.
    if (pending.front() == " ") pending.front() = "<Space>";
    // A line of a single blank was already changed by the step above. The width was measured
    // before these replacements, so a line of 72 with a blank at both ends grows to 84.
    if (pending.back() == " ") pending.back() = "<Space>";
    for (const std::string& text : pending) out += text;
    out.push_back('\n');
    pending.clear();
    line.clear();
  };
  for (const Item& item : items_of(bytes)) {
    if (item.own_line) {
      // The first flush ends the line of keys in progress, the second puts the record on its own
      // line.
      flush();
      pending.push_back(item.text);
      flush();
      continue;
    }
    // Breaking between items is harmless, as the compiler gives line ends no meaning. A line of
    // exactly 72 stays whole, and an item is never split.
    if (line.size() + item.text.size() > kLineWidth) flush();
    pending.push_back(item.text);
    line += item.text;
    if (item.break_after) flush();
  }
  // Writes the keys left over when the macro does not end with an Enter or a control record.
  flush();
  return out;
}
