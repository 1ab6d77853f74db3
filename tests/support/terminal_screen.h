// A small terminal for tests: it reads what a terminal backend writes (cursor
// moves, cursor save and restore, SGR colours in 16, 256 and direct colour, bold
// and reverse video, UTF-8 characters, sixel images, kitty images (raw or
// zlib-compressed) and iTerm2 images (PNG)) into a grid of cells and a pixel
// plane, so that tests can compare what a terminal would show with the raster.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TerminalCell {
  char32_t ch = U' ';
  // Colours as written: direct colours as 0xRRGGBB with kind 2, 256-colour
  // indices with kind 1, ANSI 0..15 with kind 0; -1 when never set.
  int fg_kind = -1, bg_kind = -1;
  uint32_t fg = 0, bg = 0;
  bool bold = false, reverse = false;
};

struct TerminalImage {
  int row = 0, column = 0;  // where it was placed (0-based cell)
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB; 0xFF000000 where a sixel left a pixel unset
  bool kitty = false;
  bool iterm = false;
  std::string control;      // kitty: the control keys of the first chunk; iTerm2: its arguments
  size_t encoded_bytes = 0;  // the bytes of the sequence(s) that carried it
};

class TerminalScreen {
 public:
  TerminalScreen(int columns, int rows) : columns_(columns), rows_(rows), cells_(size_t(columns) * size_t(rows)) {}

  // Reads bytes; unknown sequences are skipped. False when something could not
  // be understood at all (a broken image).
  bool feed(const std::string& bytes);

  const TerminalCell& cell(int row, int column) const { return cells_[size_t(row) * size_t(columns_) + size_t(column)]; }
  const std::vector<TerminalImage>& images() const { return images_; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int kitty_deletions() const { return kitty_deletions_; }
  // The characters of a row, in UTF-8, trailing blanks cut.
  std::string text(int row) const;

 private:
  void put(char32_t ch);
  void sgr(const std::string& parameters);
  bool sixel(const std::string& body);
  bool kitty(const std::string& body);
  bool iterm(const std::string& body);

  int columns_, rows_;
  std::vector<TerminalCell> cells_;
  std::vector<TerminalImage> images_;
  int row_ = 0, column_ = 0, saved_row_ = 0, saved_column_ = 0;
  TerminalCell pen_;
  TerminalCell saved_pen_;
  std::string kitty_data_;
  std::string kitty_control_;
  size_t kitty_encoded_ = 0;
  int kitty_deletions_ = 0;
};
