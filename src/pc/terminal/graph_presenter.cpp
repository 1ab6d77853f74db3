// Composition and output of a graphics screen on a terminal: the frame (symbols
// of the raster, texts over them, the marked cell of the user's cursor) is
// compared with the shadow of what the terminal shows, and only changed cells
// are written. Image modes send the raster as an image in bands of cell rows
// and write the text cells over it.
#include "pc/terminal/graph_presenter.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "pc/codepage.h"
#include "pc/terminal/cell_style.h"
#include "pc/terminal/image_raster.h"

namespace pc::terminal {
namespace {

uint32_t rgb_of(const Screen& s, int index) { return rgb_of_palette_entry(s.palette ? s.palette[index & 15] : 0); }

// The mouse pointer: an arrow whose tip is its hot spot.
constexpr const char* kPointer[] = {"#", "##", "###", "####", "#####", "######", "#######", "########",
                                    "#####", "##.##", "#...##", ".....##", "......##"};

// The palette index farthest from the background's colour, for the pointer.
int pointer_colour(const Screen& s) {
  const int colours = s.mode == 6 ? 2 : 16;
  const uint32_t background = rgb_of(s, 0);
  int best = 1;
  long best_distance = -1;
  for (int i = 1; i < colours; ++i) {
    const uint32_t c = rgb_of(s, i);
    long distance = 0;
    for (int shift : {0, 8, 16}) {
      const long d = long(c >> shift & 0xFF) - long(background >> shift & 0xFF);
      distance += d * d;
    }
    if (distance > best_distance) best = i, best_distance = distance;
  }
  return best;
}

}  // namespace

int xterm256_of(uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  const int lr = level(r), lg = level(g), lb = level(b);
  auto distance = [&](int cr, int cg, int cb) {
    return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
  };
  const int cube = 16 + 36 * lr + 6 * lg + lb;
  const int cube_distance = distance(kLevels[lr], kLevels[lg], kLevels[lb]);
  const int grey_step = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * grey_step;
  return distance(grey, grey, grey) < cube_distance ? 232 + grey_step : cube;
}

int ansi16_of(uint32_t rgb) {
  auto six = [&](int shift) { return (int(rgb >> shift & 0xFF) * 63 + 127) / 255; };
  const uint32_t entry = uint32_t(six(16)) | uint32_t(six(8)) << 8 | uint32_t(six(0)) << 16;
  return curses_color_of(nearest_pc_colour(entry));
}

void CellWriter::colour(bool foreground, uint32_t rgb) {
  uint32_t& current = foreground ? fg_ : bg_;
  if (current == rgb) return;
  current = rgb;
  char text[48];
  switch (depth_) {
    case ColourDepth::kDirect:
      std::snprintf(text, sizeof text, "\x1B[%d;2;%u;%u;%um", foreground ? 38 : 48, rgb >> 16 & 0xFF,
                    rgb >> 8 & 0xFF, rgb & 0xFF);
      break;
    case ColourDepth::k256:
      std::snprintf(text, sizeof text, "\x1B[%d;5;%dm", foreground ? 38 : 48, xterm256_of(rgb));
      break;
    case ColourDepth::k16: {
      const int n = ansi16_of(rgb);
      std::snprintf(text, sizeof text, "\x1B[%dm", (foreground ? 30 : 40) + (n & 7) + (n >= 8 ? 60 : 0));
      break;
    }
    case ColourDepth::k8:  // written by colours_of_eight
    case ColourDepth::kNone: return;
  }
  *out_ += text;
}

void CellWriter::put(int row, int column, const SymbolCell& cell) {
  if (row != row_ || column != column_) {
    char move[32];
    std::snprintf(move, sizeof move, "\x1B[%d;%dH", row + 1, column + 1);
    *out_ += move;
  }
  char32_t ch = cell.ch;
  if (depth_ == ColourDepth::kNone) {
    // No colours: lit symbols and texts in the terminal's own, the marked cell
    // (the cursor's, a box's) in reverse video; a text in its background's colour shows nothing.
    if (cell.marked != reverse_) *out_ += cell.marked ? "\x1B[7m" : "\x1B[0m";
    reverse_ = cell.marked;
    if (cell.foreground == cell.background) ch = U' ';
  } else if (depth_ == ColourDepth::k8) {
    colours_of_eight(cell.foreground, cell.background);
  } else {
    colour(true, cell.foreground);
    colour(false, cell.background);
  }
  if (!utf8_ && ch >= 0x80) ch = U'#';
  const bool line_drawing = cell.line_drawing && enter_ && leave_;
  if (line_drawing != in_line_drawing_) *out_ += line_drawing ? *enter_ : *leave_;
  in_line_drawing_ = line_drawing;
  char bytes[4];
  out_->append(bytes, size_t(utf8_encode(ch, bytes)));
  row_ = row;
  column_ = column + 1;
}

// Eight colours know no bright ones: a bright foreground is bold, a bright
// background its dark colour. Bold is only ever ended by a reset, so every
// change sets both colours again.
void CellWriter::colours_of_eight(uint32_t foreground, uint32_t background) {
  if (foreground == fg_ && background == bg_) return;
  fg_ = foreground;
  bg_ = background;
  const int f = ansi16_of(foreground), b = ansi16_of(background);
  char text[32];
  std::snprintf(text, sizeof text, "\x1B[0;%s3%d;4%dm", f >= 8 ? "1;" : "", f & 7, b & 7);
  *out_ += text;
}

void CellWriter::finish() {
  if (in_line_drawing_) *out_ += *leave_;
  in_line_drawing_ = false;
  if (fg_ != 0xFFFFFFFFu || bg_ != 0xFFFFFFFFu || reverse_) *out_ += "\x1B[0m";
  fg_ = bg_ = 0xFFFFFFFFu;
  reverse_ = false;
}

GraphPresenter::GraphPresenter(const GraphicsChoice& choice, const wchar_t* glyphs, bool utf8)
    : choice_(choice), glyphs_(glyphs), utf8_(utf8), symbols_(choice.symbols) {
  if (choice_.kind != GraphicsKind::kSymbols)
    images_ = std::make_unique<ImageRaster>(choice_.kind, choice_.depth == ColourDepth::kNone);
}

GraphPresenter::~GraphPresenter() = default;

void GraphPresenter::set_cell_pixels(int width, int height) {
  pixels_.cell_width = width;
  pixels_.cell_height = height;
  if (images_) images_->set_cell_pixels(width, height);
}

void GraphPresenter::set_image_limit(int width, int height) {
  pixels_.image_width_limit = width;
  pixels_.image_height_limit = height;
}

void GraphPresenter::set_line_drawing(const char* letters, const std::string& enter, const std::string& leave) {
  line_letters_ = letters;
  line_enter_ = enter;
  line_leave_ = leave;
  shown_valid_ = false;
}

void GraphPresenter::invalidate() {
  shown_valid_ = false;
  if (images_) images_->forget();
}

TerminalPixels GraphPresenter::pixels_for(const Screen& screen) const {
  TerminalPixels pixels = pixels_;
  // Only images have a size limit; symbols are cells.
  if (!images_) pixels.image_width_limit = pixels.image_height_limit = 0;
  // A limit in pixels with cells of unknown size: images made for the PC's own
  // cells (8 x 16 for 640 x 480), which is what the limit is then met with.
  if (pixels.image_width_limit > 0 && (pixels.cell_width <= 0 || pixels.cell_height <= 0))
    pc_cell_size(screen, &pixels.cell_width, &pixels.cell_height);
  return pixels;
}

GraphLayout GraphPresenter::layout_for(const Screen& screen, int columns, int lines) const {
  return layout_graph(screen, columns, lines, pixels_for(screen));
}

void GraphPresenter::compose(const Screen& screen) {
  const GraphLayout& l = layout_;
  // Every cell of the terminal in the background colour first.
  frame_.assign(size_t(l.terminal_lines) * size_t(l.terminal_columns), SymbolCell{U' ', rgb_of(screen, 1), rgb_of(screen, 0)});
  // The graph: symbols, or under an image ch 0, which stands for the image.
  std::vector<SymbolCell> row_cells(size_t(l.columns));
  for (int r = 0; r < l.rows; ++r) {
    if (r < image_rows_) {
      std::fill(row_cells.begin(), row_cells.end(), SymbolCell{U'\0', 0, 0});
    } else {
      symbols_.render_row(screen, l, r, row_cells.data());
    }
    std::copy(row_cells.begin(), row_cells.end(), frame_.begin() + std::ptrdiff_t(index_of(l.top + r, l.left)));
  }
  // The attribute's high nibble is the background (a box over the graph).
  for (const PlacedText& t : place_texts(screen, l)) {
    SymbolCell& cell = frame_[index_of(t.row, t.column)];
    cell = SymbolCell{char32_t(glyphs_ ? glyphs_[t.cell.ch] : cp437_to_unicode(t.cell.ch)), rgb_of(screen, t.cell.attr),
                      rgb_of(screen, t.cell.attr >> 4)};
    // Without colours a box over the graph (a background of its own) stands
    // out in reverse video, as it does on a text screen.
    cell.marked = cell.background != rgb_of(screen, 0);
    // A frame (a box over the graph) in the line-drawing set, as on text screens.
    if (line_letters_ && line_letters_[t.cell.ch]) {
      cell.ch = char32_t(uint8_t(line_letters_[t.cell.ch]));
      cell.line_drawing = true;
    }
  }
  // Symbols show the raster coarsely: the cell under the user's cursor is
  // marked in reverse. An image shows the cross-hair itself, so nothing covers it.
  if (screen.marker_visible && !images_) {
    int row = 0, column = 0;
    l.cell_of_pixel(screen.marker_x, screen.marker_y, &row, &column);
    SymbolCell& marked = frame_[index_of(l.top + row, l.left + column)];
    marked.foreground = rgb_of(screen, 0);
    marked.background = rgb_of(screen, 1);
    marked.marked = true;
  }
}

const Screen& GraphPresenter::with_pointer(const Screen& screen) {
  if (!screen.marker_visible || !screen.marker_is_pointer || !screen.pixels) return screen;
  const int w = screen.pixel_width, h = screen.pixel_height;
  pointer_pixels_.assign(screen.pixels, screen.pixels + size_t(w) * size_t(h));
  const uint8_t colour = uint8_t(pointer_colour(screen));
  for (int j = 0; j < int(std::size(kPointer)); ++j)
    for (int i = 0; kPointer[j][i]; ++i) {
      const int x = screen.marker_x + i, y = screen.marker_y + j;
      if (kPointer[j][i] == '#' && x >= 0 && y >= 0 && x < w && y < h) pointer_pixels_[size_t(y) * size_t(w) + size_t(x)] = colour;
    }
  pointer_screen_ = screen;
  pointer_screen_.pixels = pointer_pixels_.data();
  return pointer_screen_;
}

std::string GraphPresenter::update(const Screen& screen, int columns, int lines) {
  std::string out;
  const GraphLayout layout = layout_for(screen, columns, lines);
  if (!layout.fits || !screen.pixels) return out;
  if (images_) {
    const TerminalPixels pixels = pixels_for(screen);
    images_->set_cell_pixels(pixels.cell_width, pixels.cell_height);
  }
  const bool same_layout = layout.columns == layout_.columns && layout.rows == layout_.rows &&
                           layout.top == layout_.top && layout.left == layout_.left &&
                           layout.terminal_columns == layout_.terminal_columns &&
                           layout.terminal_lines == layout_.terminal_lines && layout.scaled == layout_.scaled && layout.moved == layout_.moved &&
                           layout.pixel_width == layout_.pixel_width && layout.pixel_height == layout_.pixel_height &&
                           layout.pc_rows == layout_.pc_rows && layout.pc_columns == layout_.pc_columns;
  if (!same_layout) {
    layout_ = layout;
    shown_valid_ = false;
    symbols_.forget();
    if (images_) images_->forget();
  }
  // A sixel that reached the terminal's last row would scroll it: that row stays cells.
  image_rows_ = !images_ ? 0
                : choice_.kind == GraphicsKind::kSixel && layout_.top + layout_.rows >= lines ? layout_.rows - 1
                                                                                               : layout_.rows;
  compose(screen);
  if (!shown_valid_ || shown_.size() != frame_.size()) {
    shown_.assign(frame_.size(), SymbolCell{U'\1', 0, 0});  // nothing known: every cell differs
    shown_valid_ = true;
    if (images_) images_->forget();
  }
  if (images_) {
    // A cell whose text has gone shows the image again once its band is sent.
    for (int r = 0; r < image_rows_; ++r)
      for (int c = 0; c < layout_.columns; ++c) {
        const size_t i = index_of(layout_.top + r, layout_.left + c);
        if (frame_[i].ch == U'\0' && shown_[i].ch != U'\0') images_->mark_band_dirty(r);
      }
    const std::vector<bool> sent = images_->update(with_pointer(screen), layout_, image_rows_, &out);
    // A band sent covers its cells: the image is what they show now.
    for (int r = 0; r < image_rows_; ++r)
      if (sent[size_t(r)])
        for (int c = 0; c < layout_.columns; ++c) shown_[index_of(layout_.top + r, layout_.left + c)] = SymbolCell{U'\0', 0, 0};
  }
  CellWriter writer(&out, choice_.depth, utf8_);
  writer.set_line_drawing(&line_enter_, &line_leave_);
  for (int r = 0; r < layout_.terminal_lines; ++r)
    for (int c = 0; c < layout_.terminal_columns; ++c) {
      const size_t i = index_of(r, c);
      if (frame_[i] == shown_[i] || frame_[i].ch == U'\0') continue;
      writer.put(r, c, frame_[i]);
      shown_[i] = frame_[i];
    }
  writer.finish();
  return out;
}

}  // namespace pc::terminal
