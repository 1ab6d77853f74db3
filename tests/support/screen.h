// Test helpers that read the headless screen: one text row of page 0 as a
// string (0-based row, trailing blanks kept), or the whole page, rows joined by '\n'.
#pragma once

#include <string>

#include "pc/pc.h"

inline std::string screen_row(int row) {
  const pc::Cell* cells = pc::text_page(0) + row * pc::text_columns();
  std::string text;
  for (int c = 0; c < pc::text_columns(); ++c) text += static_cast<char>(cells[c].ch);
  return text;
}

inline std::string screen_text() {
  std::string text;
  for (int r = 0; r < pc::text_rows(); ++r) text += screen_row(r) + "\n";
  return text;
}
