// The graphics screen on a terminal, written as escape sequences behind
// ncurses' back: the whole terminal in the graph's background colour, the
// layout's cells as symbols of the raster, or an image of it in bands, with the
// text layer's characters over them in their palette colours; with symbols the
// user's cursor is a marked cell (an image shows the PC's cross-hair as it is,
// and the mouse pointer drawn in).
// A shadow of what the terminal shows keeps the output to the cells (and
// bands) that changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/terminal/graph_layout.h"
#include "pc/terminal/graphics_choice.h"
#include "pc/terminal/symbol_raster.h"

namespace pc::terminal {

class ImageRaster;

class GraphPresenter {
 public:
  // `glyphs` gives the character shown for each code page 437 code (256
  // entries, kept by the caller); `utf8` whether symbols can be written.
  GraphPresenter(const GraphicsChoice& choice, const wchar_t* glyphs, bool utf8);
  ~GraphPresenter();

  const GraphicsChoice& choice() const { return choice_; }

  // The bytes that turn what the terminal shows into `screen` on a terminal of
  // `columns` x `lines`; empty when nothing changed. The caller wraps them in a
  // save and restore of the cursor.
  std::string update(const Screen& screen, int columns, int lines);

  // The terminal's cell size in pixels, for images at its own resolution.
  void set_cell_pixels(int width, int height);
  // The largest image the terminal shows (sixels; 0: not known).
  void set_image_limit(int width, int height);
  // Without UTF-8: the frames of the text layer in the terminal's line-drawing
  // set. `letters` (256 entries, kept by the caller) gives the byte of each
  // code page 437 frame character in that set (0: none); `enter` and `leave`
  // switch to it and back (terminfo's smacs and rmacs).
  void set_line_drawing(const char* letters, const std::string& enter, const std::string& leave);

  // The terminal was cleared (or is unknown): the next update writes everything.
  void invalidate();

  // The layout of the last update (the mouse maps its cells back through it).
  const GraphLayout& layout() const { return layout_; }

  // The layout `screen` gets on a terminal of `columns` x `lines`.
  GraphLayout layout_for(const Screen& screen, int columns, int lines) const;

 private:
  void compose(const Screen& screen);
  // The screen an image shows: `screen`, or with the mouse pointer drawn into a
  // copy of its raster (the PC's pointer is no part of the raster).
  const Screen& with_pointer(const Screen& screen);
  // What the layout and the images take the terminal's pixels to be.
  TerminalPixels pixels_for(const Screen& screen) const;
  size_t index_of(int terminal_row, int terminal_column) const {
    return size_t(terminal_row) * size_t(layout_.terminal_columns) + size_t(terminal_column);
  }

  GraphicsChoice choice_;
  const wchar_t* glyphs_;
  bool utf8_;
  const char* line_letters_ = nullptr;
  std::string line_enter_, line_leave_;
  SymbolRaster symbols_;
  std::unique_ptr<ImageRaster> images_;
  TerminalPixels pixels_;
  GraphLayout layout_;
  std::vector<SymbolCell> frame_;   // the terminal's lines x columns, what should show
  std::vector<SymbolCell> shown_;   // what the terminal shows (ch 0: the image)
  Screen pointer_screen_{};
  std::vector<uint8_t> pointer_pixels_;
  int image_rows_ = 0;              // the graph's rows from its top that an image covers
  bool shown_valid_ = false;
};

// Writes cells as escape sequences: cursor moves only where a cell does not
// follow the last, colours only when they change, in the depth given (none at
// all for a terminal without colours, where the marked cell is reverse video).
class CellWriter {
 public:
  CellWriter(std::string* out, ColourDepth depth, bool utf8) : out_(out), depth_(depth), utf8_(utf8) {}
  // What switches to the line-drawing set and back, for cells marked line_drawing.
  void set_line_drawing(const std::string* enter, const std::string* leave) { enter_ = enter, leave_ = leave; }
  void put(int row, int column, const SymbolCell& cell);
  // Text in the terminal's default colours after the cells (the caller restores).
  void finish();

 private:
  void colour(bool foreground, uint32_t rgb);
  void colours_of_eight(uint32_t foreground, uint32_t background);
  std::string* out_;
  ColourDepth depth_;
  bool utf8_;
  int row_ = -1, column_ = -1;
  uint32_t fg_ = 0xFFFFFFFFu, bg_ = 0xFFFFFFFFu;
  bool reverse_ = false;
  const std::string* enter_ = nullptr;
  const std::string* leave_ = nullptr;
  bool in_line_drawing_ = false;
};

// The colour numbers a depth turns 0xRRGGBB into: the xterm 256-colour index, or
// the ANSI colour 0..15 nearest to it.
int xterm256_of(uint32_t rgb);
int ansi16_of(uint32_t rgb);

}  // namespace pc::terminal
