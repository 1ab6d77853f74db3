// Key scripts of headless runs: UTF-8 text where each character is its key and
// <Name> names a key (<Enter>, <F1>, <C-PgUp>, <0x4800>, <lt>), <dump> asks for a
// screen dump, <png FILE> a picture of the screen in a PNG file, and <ticks N>
// lets N clock ticks pass. Line ends are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct ScriptItem {
  enum Kind { kKey, kDump, kTicks, kPng } kind;
  uint32_t value;  // the key code, or the tick count
  std::string path = {};  // the picture's file (kPng)
};

// Parses a key script; on an unknown name or a character without a code page
// 437 code, returns false and describes the problem in `error`.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>* items, std::string* error);

// The code of a key name as written between < and > ("Enter", "S-F1", "C-A"), or -1.
int key_code_of_name(const std::string& name);

}  // namespace pc
