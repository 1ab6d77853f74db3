// Key scripts of headless runs: UTF-8 text where each character is its key and
// <Name> names a key (<Enter>, <F1>, <C-PgUp>, <0x4800>, <lt>), <dump> asks for a
// screen dump and <ticks N> lets N clock ticks pass. Line ends are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct ScriptItem {
  enum Kind { kKey, kDump, kTicks } kind;
  uint32_t value;  // the key code, or the tick count
};

// The most ticks one <ticks N> lets pass: one day of the PC's clock.
constexpr uint32_t kMaxScriptTicks = 1573040;

// Parses a key script; on an unknown name, a malformed number (<ticks N> takes
// decimal digits up to kMaxScriptTicks, <0xHHHH> one to four hex digits) or a
// character without a code page 437 code, returns false and describes the
// problem in `error`.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>* items, std::string* error);

// The code of a key name as written between < and > ("Enter", "S-F1", "C-A"), or -1.
int key_code_of_name(const std::string& name);

}  // namespace pc
