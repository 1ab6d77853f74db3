// Key scripts of headless runs: UTF-8 text where each character is its key and
// <Name> names a key (<Enter>, <F1>, <C-PgUp>, <0x4800>, <lt>), <dump> asks for a
// screen dump, <png FILE> a picture of the screen in a PNG file, <ticks N>
// lets N clock ticks pass and <mouse X Y B> moves the mouse to pixel (X, Y) with
// buttons B down (1 left, 2 right; a script with it has a mouse). Line ends are
// ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct ScriptItem {
  enum Kind { kKey, kDump, kTicks, kPng, kMouse } kind;
  uint32_t value;  // the key code, the tick count, or the mouse buttons
  int x = 0, y = 0;       // the mouse position (kMouse)
  std::string path = {};  // the picture's file (kPng)
};

// Parses a key script; on an unknown name or a character without a code page
// 437 code, returns false and describes the problem in `error`.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>* items, std::string* error);

// The code of a key name as written between < and > ("Enter", "S-F1", "C-A"), or -1.
int key_code_of_name(const std::string& name);

}  // namespace pc
