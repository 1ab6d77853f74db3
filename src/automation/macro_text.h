// Macros written as text: the key-script notation (each character its key,
// <Name> and <0xHHHH> for the others, <lt> for '<') plus the control records
// <loop N COUNT> ... <end N>, <pause TICKS> (<pause TICKS top> for a pause word
// with its top bit set), <wait> and <# comments>. Compiling gives the bytes of a
// .mac file; decompiling any .mac file gives text that compiles back to the
// same bytes, so a recorded learn.mac can be read, edited and compiled again.
#pragma once

#include <string>
#include <vector>

struct MacroCompilation {
  std::string bytes;                  // the .mac file, 16-bit little-endian words
  std::string error;                  // "line N: ..." when the text is refused
  std::vector<std::string> warnings;  // "line N: ..." for what the player ignores
};

// Compiles macro text. Returns false, with `error` naming the first bad line,
// when the text cannot be a macro: an unknown <name>, a character without a
// code page 437 code, <dump> and <ticks N> (key-script words), the control
// words written as <0xFF01>..<0xFF04>, a number out of range, or a form of a
// damaged file (<loop>, <loop N>, <end>, <pause>, <byte 0xHH>) anywhere but at
// the very end.
bool compile_macro_text(const std::string& text, MacroCompilation* result);

// The text of a .mac file: every word in its written form, lines broken after
// each Enter and around each control record. A file that ends inside a record,
// or with a lone byte, ends with the form of that damage.
std::string decompile_macro(const std::string& bytes);
