// Parser of the headless key scripts: key names to PC key codes.
#include "pc/headless/key_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/codepage.h"

namespace pc {
namespace {

// Turns the text of a key script into a list of items that are replayed in order. The parser walks
// the text once: a character outside angle brackets becomes a key item with its code page 437
// value, and a bracketed name becomes a dump, picture, mouse, tick or key item. Key names go
// through the table first, then the Ctrl-letter, hexadecimal and function key forms. The first
// error stops the parse with a message.
struct NamedKey {
  const char* name;
  uint16_t code;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0x000D}, {"Esc", 0x001B}, {"Tab", 0x0009}, {"S-Tab", 0x0F00},
    {"BS", 0x0008}, {"Space", 0x0020}, {"Up", 0x4800}, {"Down", 0x5000},
    {"Left", 0x4B00}, {"Right", 0x4D00}, {"Home", 0x4700}, {"End", 0x4F00},
    {"PgUp", 0x4900}, {"PgDn", 0x5100}, {"Ins", 0x5200}, {"Del", 0x5300},
    {"C-Left", 0x7300}, {"C-Right", 0x7400}, {"C-Up", 0x8D00}, {"C-Down", 0x9100},
    {"C-Home", 0x7700}, {"C-End", 0x7500}, {"C-PgUp", 0x8400}, {"C-PgDn", 0x7600},
    {"lt", '<'},
};

// F1..F10 and their Shift, Ctrl and Alt forms: scan codes 0x3B.., 0x54.., 0x5E.., 0x68..
int function_key_code(const std::string& name) {
  std::string rest = name;
  int base = 0x3B;
  // One prefix at most is removed, so "S-C-F1" still starts with 'C' below and is refused.
  if (rest.rfind("S-", 0) == 0) base = 0x54, rest = rest.substr(2);
  else if (rest.rfind("C-", 0) == 0) base = 0x5E, rest = rest.substr(2);
  else if (rest.rfind("A-", 0) == 0) base = 0x68, rest = rest.substr(2);
  if (rest.size() < 2 || rest[0] != 'F') return -1;
  char* end = nullptr;
  long n = std::strtol(rest.c_str() + 1, &end, 10);
  if (*end != '\0' || n < 1 || n > 10) return -1;
  // The scan code goes in the high byte with a zero low byte: "S-F3" gives 0x54 + 3 - 1 = 0x56, so
  // 0x5600.
  return (base + static_cast<int>(n) - 1) << 8;
}

}  // namespace

// Returns -1 for an unknown name. Matching is case-sensitive: "C-A" gives 1 and "C-Z" 26, but
// "C-a" is refused.
int key_code_of_name(const std::string& name) {
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) return k.code;
  if (name.size() == 3 && name[0] == 'C' && name[1] == '-' && name[2] >= 'A' && name[2] <= 'Z')
    return name[2] - 'A' + 1;
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    char* end = nullptr;
    unsigned long v = std::strtoul(name.c_str() + 2, &end, 16);
    // Six characters at most leaves four digits after the "0x".
    if (*end == '\0' && v <= 0xFFFF && name.size() <= 6) return static_cast<int>(v);
    return -1;
  }
  return function_key_code(name);
}

// On failure, the items parsed before the error stay in the list.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>* items, std::string* error) {
  items->clear();
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Line breaks only lay out the script; pressing Enter has to be written as <Enter>.
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '<') {
      size_t close = text.find('>', i + 1);
      if (close == std::string::npos) {
        *error = "unclosed '<' at offset " + std::to_string(i) + " (write <lt> for a '<')";
        return false;
      }
      std::string name = text.substr(i + 1, close - i - 1);
      // Moved past the '>' here, so that every kind of item resumes at the text after it.
      i = close + 1;
      if (name == "dump") {
        items->push_back({ScriptItem::kDump, 0});
      } else if (name.rfind("png ", 0) == 0) {
        std::string path = name.substr(4);
        if (path.empty()) {
          *error = "no file named in <" + name + ">";
          return false;
        }
        ScriptItem item{ScriptItem::kPng, 0};
        item.path = path;
        items->push_back(item);
      } else if (name.rfind("mouse ", 0) == 0) {
        ScriptItem item{ScriptItem::kMouse, 0};
        int buttons = 0, used = 0;
        // sscanf does not count %n, so three numbers give 3. For "mouse 320 100 1", used is 9 and
        // name[15] must be the terminator, which refuses trailing text.
        if (std::sscanf(name.c_str() + 6, "%d %d %d%n", &item.x, &item.y, &buttons, &used) != 3 ||
            name[6 + size_t(used)] != '\0' || item.x < 0 || item.y < 0 || buttons < 0 || buttons > 7) {
          *error = "bad mouse position or buttons in <" + name + ">";
          return false;
        }
        item.value = uint32_t(buttons);
        items->push_back(item);
      } else if (name.rfind("ticks ", 0) == 0) {
        char* end = nullptr;
        long n = std::strtol(name.c_str() + 6, &end, 10);
        if (*end != '\0' || n < 0) {
          *error = "bad tick count in <" + name + ">";
          return false;
        }
        items->push_back({ScriptItem::kTicks, static_cast<uint32_t>(n)});
      } else {
        int code = key_code_of_name(name);
        // Code 0 is accepted here, as from <0x0>; only a negative result means an unknown name.
        if (code < 0) {
          *error = "unknown key <" + name + ">";
          return false;
        }
        items->push_back({ScriptItem::kKey, static_cast<uint32_t>(code)});
      }
      continue;
    }
    char32_t u;
    int used = utf8_decode(text.data() + i, text.size() - i, &u);
    i += used;
    int code = u < 0x80 ? static_cast<int>(u) : unicode_to_cp437(u);
    if (code <= 0 || code > 255) {
      *error = "character U+" + std::to_string(static_cast<unsigned>(u)) + " has no key";
      return false;
    }
    items->push_back({ScriptItem::kKey, static_cast<uint32_t>(code)});
  }
  return true;
}

}  // namespace pc
