// The raster surface of the graphics modes: width x height palette indices, row
// by row (pixel (x, y) at pixels[y * width + x]), a text layer of text_columns x
// text_rows cells over it (cell (r, c), 0-based, at text[r * columns + c]; each
// covers 8 x (height / rows) pixels), the palette, and the drawing state.
#include "pc/graphics.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pc {
namespace {

// The adapter's colours at a mode switch, 0x00BBGGRR with 6-bit components.
constexpr uint32_t kStandardPalette[16] = {
    0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A, 0x00152A, 0x2A2A2A,
    0x151515, 0x3F1515, 0x153F15, 0x3F3F15, 0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F};
constexpr uint32_t kWhite = 0x3F3F3F;

struct ModeInfo {
  int mode, width, height, colours;
  int rows[2];  // text rows the mode offers; the last is the most
};
constexpr ModeInfo kModes[] = {
    {6, 640, 200, 2, {25, 25}},
    {16, 640, 350, 16, {25, 25}},
    {18, 640, 480, 16, {30, 60}},
};

struct Graphics {
  bool active = false;
  int mode = 3;
  int width = 0, height = 0, colours = 16;
  int columns = kTextColumns, rows = kTextRows;
  int cell_height = 8;
  std::vector<uint8_t> pixels;
  std::vector<Cell> text;
  uint32_t palette[16] = {};
  // Text window, 1-based inclusive screen cells, and the position inside it.
  int win_top = 1, win_left = 1, win_bottom = kTextRows, win_right = kTextColumns;
  int text_row = 1, text_column = 1;
  bool wrap = true;
  int drawing_colour = 15, text_colour = 15;
  uint16_t line_style = 0xFFFF;
  int write_mode = kWriteReplace;
  int current_x = 0, current_y = 0;
  int clip_x1 = 0, clip_y1 = 0, clip_x2 = -1, clip_y2 = -1;
  bool marker = false;
  int marker_x = 0, marker_y = 0;
  bool marker_is_pointer = false;
  // The run the last text output wrote (0-based; length 0: none), and the anchored runs.
  int last_row = 0, last_column = 0, last_length = 0;
  std::vector<TextAnchor> anchors;
};

Graphics g;

const ModeInfo* find_mode(int mode) {
  for (const ModeInfo& m : kModes)
    if (m.mode == mode) return &m;
  return nullptr;
}

int window_height() { return g.win_bottom - g.win_top + 1; }
int window_width() { return g.win_right - g.win_left + 1; }

// The value a colour index puts into the surface: in a 2-colour mode every
// colour but 0 is the one foreground colour (a curve in colour 2 must show),
// elsewhere the index within the mode's colours.
uint8_t colour_value(int index) {
  if (g.colours == 2) return index != 0 ? 1 : 0;
  return static_cast<uint8_t>(index & (g.colours - 1));
}

bool inside_clip(int x, int y) {
  return x >= g.clip_x1 && x <= g.clip_x2 && y >= g.clip_y1 && y <= g.clip_y2;
}

void plot(int x, int y, uint8_t value, int mode) {
  if (!g.active || !inside_clip(x, y)) return;
  uint8_t& p = g.pixels[size_t(y) * size_t(g.width) + size_t(x)];
  p = mode == kWriteXor ? uint8_t((p ^ value) & (g.colours - 1)) : value;
}

// Fills the pixels of screen cells rows r1..r2, columns c1..c2 (0-based) with entry 0.
void clear_cell_pixels(int r1, int c1, int r2, int c2) {
  for (int y = r1 * g.cell_height; y < (r2 + 1) * g.cell_height && y < g.height; ++y)
    std::memset(&g.pixels[size_t(y) * size_t(g.width) + size_t(c1) * 8], 0, size_t(c2 - c1 + 1) * 8);
}

void clear_text_window() {
  for (int r = g.win_top - 1; r < g.win_bottom; ++r)
    for (int c = g.win_left - 1; c < g.win_right; ++c) g.text[size_t(r) * size_t(g.columns) + size_t(c)] = Cell{0, 0};
  clear_cell_pixels(g.win_top - 1, g.win_left - 1, g.win_bottom - 1, g.win_right - 1);
}

// Scrolls the text window up one row, text and pixels, the new row blank.
void scroll_window() {
  const int top = g.win_top - 1, bottom = g.win_bottom - 1;
  const int left = g.win_left - 1, count = window_width();
  for (int r = top; r < bottom; ++r)
    std::memmove(&g.text[size_t(r) * size_t(g.columns) + size_t(left)],
                 &g.text[size_t(r + 1) * size_t(g.columns) + size_t(left)], size_t(count) * sizeof(Cell));
  for (int c = left; c < left + count; ++c) g.text[size_t(bottom) * size_t(g.columns) + size_t(c)] = Cell{0, 0};
  for (int y = top * g.cell_height; y < bottom * g.cell_height; ++y)
    std::memmove(&g.pixels[size_t(y) * size_t(g.width) + size_t(left) * 8],
                 &g.pixels[size_t(y + g.cell_height) * size_t(g.width) + size_t(left) * 8], size_t(count) * 8);
  clear_cell_pixels(bottom, left, bottom, left + count - 1);
}

void new_line() {
  g.text_column = 1;
  if (g.text_row < window_height()) ++g.text_row;
  else scroll_window();
}

}  // namespace

// ---- Modes -------------------------------------------------------------------

void graphics_surface_setup(int mode, int rows) {
  const ModeInfo* info = find_mode(mode);
  if (!info) {
    graphics_surface_release();
    return;
  }
  g = Graphics{};
  g.active = true;
  g.mode = mode;
  g.width = info->width;
  g.height = info->height;
  g.colours = info->colours;
  g.rows = rows > 0 ? rows : info->rows[1];
  g.columns = kTextColumns;
  g.cell_height = g.height / g.rows;
  g.pixels.assign(size_t(g.width) * size_t(g.height), 0);
  g.text.assign(size_t(g.columns) * size_t(g.rows), Cell{0, 0});
  std::memcpy(g.palette, kStandardPalette, sizeof g.palette);
  if (g.colours == 2) g.palette[1] = kWhite;
  g.win_bottom = g.rows;
  g.win_right = g.columns;
  g.clip_x2 = g.width - 1;
  g.clip_y2 = g.height - 1;
}

void graphics_surface_release() { g = Graphics{}; }

// The rows a mode gives for a request (-1: the most), within what the display
// can show (limit 0: no limit); 0 when none fits.
static int rows_for(const ModeInfo& info, int rows, int limit) {
  for (int i = 1; i >= 0; --i) {
    int offered = info.rows[i];
    if (rows != -1 && rows != offered) continue;
    if (limit == 0 || offered <= limit) return offered;
  }
  return 0;
}

int g_set_mode_rows(int mode, int rows) {
  const int limit = display_text_rows();
  const ModeInfo* info = nullptr;
  if (mode == kGraphicsHighest) {
    // The highest resolution the display can show with the rows asked for: on a
    // terminal of 25 rows that is 640 x 350, since 640 x 480 needs 30.
    for (int i = static_cast<int>(std::size(kModes)) - 1; i >= 0 && !info; --i)
      if (rows_for(kModes[i], rows, limit) > 0) info = &kModes[i];
  } else {
    info = find_mode(mode);
  }
  if (!info) return 0;
  const int chosen = rows_for(*info, rows, limit);
  if (chosen == 0) return 0;
  set_video_mode(info->mode);  // the virtual PC calls graphics_surface_setup with the most rows
  graphics_surface_setup(info->mode, chosen);
  return g.rows;
}

void g_set_mode(int mode) {
  (void)mode;  // 3 and the start-up mode are the same text mode here
  set_video_mode(3);
}

bool g_in_graphics_mode() { return g.active; }

GraphicsConfig g_config() {
  if (!g.active) return GraphicsConfig{0, 0, kTextColumns, kTextRows, kTextPages, 16};
  return GraphicsConfig{g.width, g.height, g.columns, g.rows, 1, g.colours};
}

// ---- Text ----------------------------------------------------------------------

void g_text_window(int top, int left, int bottom, int right) {
  if (!g.active) return;
  top = std::clamp(top, 1, g.rows);
  bottom = std::clamp(bottom, 1, g.rows);
  left = std::clamp(left, 1, g.columns);
  right = std::clamp(right, 1, g.columns);
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  g.win_top = top;
  g.win_left = left;
  g.win_bottom = bottom;
  g.win_right = right;
  g.text_row = g.text_column = 1;
}

// Positions outside the window are taken as its nearest edge.
void g_set_text_position(int row, int column) {
  g.text_row = std::clamp(row, 1, window_height());
  g.text_column = std::clamp(column, 1, window_width());
}

void g_text_position(int* row, int* column) {
  if (row) *row = g.text_row;
  if (column) *column = g.text_column;
}

void g_text_output(const char* text) {
  if (!g.active || !text) return;
  g.last_length = 0;
  for (const char* p = text; *p; ++p) {
    const uint8_t ch = static_cast<uint8_t>(*p);
    if (ch == '\n') {
      new_line();
      continue;
    }
    if (ch == '\b') {
      if (g.text_column > 1) --g.text_column;
      continue;
    }
    if (g.text_column > window_width()) {
      if (!g.wrap) continue;  // cut at the right edge
      new_line();
    }
    const int r = g.win_top - 1 + g.text_row - 1, c = g.win_left - 1 + g.text_column - 1;
    g.text[size_t(r) * size_t(g.columns) + size_t(c)] = Cell{ch, colour_value(g.text_colour)};
    ++g.text_column;
    // The run on the row of its last character.
    if (g.last_length == 0 || r != g.last_row || c != g.last_column + g.last_length) {
      g.last_row = r;
      g.last_column = c;
      g.last_length = 0;
    }
    ++g.last_length;
  }
}

void g_anchor_last_text(int x, int y, AnchorKind kind) {
  if (!g.active || g.last_length == 0) return;
  // A run written again over an anchored one takes its place.
  std::erase_if(g.anchors, [](const TextAnchor& a) { return a.row == g.last_row && a.column == g.last_column; });
  g.anchors.push_back(TextAnchor{g.last_row, g.last_column, g.last_length, x, y, kind});
}

const TextAnchor* g_text_anchors(int* count) {
  *count = int(g.anchors.size());
  return g.anchors.data();
}

void g_text_wrap(bool on) { g.wrap = on; }

void g_clear(int what) {
  if (!g.active) return;
  if (what == 0) {
    std::fill(g.pixels.begin(), g.pixels.end(), uint8_t{0});
    std::fill(g.text.begin(), g.text.end(), Cell{0, 0});
    g.anchors.clear();
  } else {
    clear_text_window();
  }
  g.text_row = g.text_column = 1;
}

// ---- Drawing ---------------------------------------------------------------------

void g_drawing_colour(int index) { g.drawing_colour = index; }
void g_text_colour(int index) { g.text_colour = index; }
uint16_t g_line_style() { return g.line_style; }
void g_set_line_style(uint16_t pattern) { g.line_style = pattern; }
int g_write_mode() { return g.write_mode; }
void g_set_write_mode(int mode) { g.write_mode = mode; }

void g_move_to(int x, int y) {
  g.current_x = x;
  g.current_y = y;
}

// Bresenham from the current position; every pixel once, both ends included, so
// that an exclusive-or line drawn twice restores the screen. The style starts
// again at its top bit with each line.
void g_line_to(int x, int y) {
  int x0 = g.current_x, y0 = g.current_y;
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
  int error = dx + dy;
  int bit = 15;
  const uint8_t value = colour_value(g.drawing_colour);
  for (;;) {
    if (g.line_style & (1u << bit)) plot(x0, y0, value, g.write_mode);
    bit = (bit + 15) % 16;
    if (x0 == x && y0 == y) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
  g_move_to(x, y);
}

void g_current_position(int* x, int* y) {
  if (x) *x = g.current_x;
  if (y) *y = g.current_y;
}

void g_set_pixel(int x, int y) { plot(x, y, colour_value(g.drawing_colour), g.write_mode); }

void g_clip_region(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  g.clip_x1 = std::max(x1, 0);
  g.clip_y1 = std::max(y1, 0);
  g.clip_x2 = std::min(x2, g.width - 1);
  g.clip_y2 = std::min(y2, g.height - 1);
}

// ---- Images: a 4-byte heading (width, height as little-endian 16-bit counts), then
// the pixels row by row -------------------------------------------------------------

size_t g_image_size(int x1, int y1, int x2, int y2) {
  const size_t w = size_t(std::abs(x2 - x1)) + 1, h = size_t(std::abs(y2 - y1)) + 1;
  return 4 + w * h;
}

void g_capture_image(int x1, int y1, int x2, int y2, uint8_t* buffer) {
  if (!buffer) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  buffer[0] = uint8_t(w & 0xFF);
  buffer[1] = uint8_t(w >> 8);
  buffer[2] = uint8_t(h & 0xFF);
  buffer[3] = uint8_t(h >> 8);
  uint8_t* out = buffer + 4;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      *out++ = g_pixel(x, y);  // outside the surface reads as entry 0
}

void g_put_image(int x, int y, const uint8_t* buffer, int action) {
  if (!buffer || !g.active) return;
  const int w = buffer[0] | (buffer[1] << 8), h = buffer[2] | (buffer[3] << 8);
  const uint8_t* in = buffer + 4;
  const int mode = action == kWriteXor ? kWriteXor : kWriteReplace;
  for (int row = 0; row < h; ++row)
    for (int column = 0; column < w; ++column) plot(x + column, y + row, colour_value(*in++), mode);
}

// ---- Palette ---------------------------------------------------------------------------

void g_remap_palette(int index, uint32_t value) {
  if (index >= 0 && index < 16) g.palette[index] = value & 0x003F3F3F;
}

void g_remap_all_palette(const uint32_t values[16]) {
  if (!values) return;
  for (int i = 0; i < 16; ++i) g_remap_palette(i, values[i]);
}

uint32_t g_palette(int index) { return index >= 0 && index < 16 ? g.palette[index] : 0; }

const uint32_t* g_palette_entries() { return g.palette; }

// ---- Fonts: none are available -----------------------------------------------------------

int g_load_fonts(const char*) { return 0; }
int g_select_font(const char*) { return 0; }

void g_font_info(int* pixel_height, int* average_width) {
  if (pixel_height) *pixel_height = 0;
  if (average_width) *average_width = 0;
}

void g_graphics_text(const char*) {}
int g_text_extent(const char*) { return 0; }

// ---- The user's cursor -------------------------------------------------------------------

void g_set_marker(int x, int y, bool pointer) {
  g.marker = g.active;
  g.marker_x = x;
  g.marker_y = y;
  g.marker_is_pointer = pointer;
}

void g_hide_marker() { g.marker = false; }

bool g_marker(int* x, int* y, bool* pointer) {
  if (x) *x = g.marker_x;
  if (y) *y = g.marker_y;
  if (pointer) *pointer = g.marker_is_pointer;
  return g.marker;
}

// ---- For the backends and tests ----------------------------------------------------------

const uint8_t* g_pixels() { return g.active ? g.pixels.data() : nullptr; }

uint8_t g_pixel(int x, int y) {
  if (!g.active || x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
  return g.pixels[size_t(y) * size_t(g.width) + size_t(x)];
}

const Cell* g_text_layer() { return g.active ? g.text.data() : nullptr; }

}  // namespace pc
