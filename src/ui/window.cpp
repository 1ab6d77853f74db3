// The window library: the open windows in stacking order (bottom first), the
// defaults table and colour schemes, the screen image composed from the desktop
// and the windows, printing into window buffers, and the library's error box.
// Screen positions are 0-based cells; a window's border lies one cell outside it.
#include "ui/window.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "ui/keyboard.h"

namespace {

// Valid identifiers run from 0 to 84; d_change and d_read refuse others. The entries in
// kInitialDefaults and kSchemeTargets index the table unchecked, so a new one must stay below this
// count.
constexpr int kDefaultCount = 85;
constexpr int kSchemeCount = 32;
// Holds at most 255 characters of w_printf output plus the terminator.
constexpr int kPrintfBufferSize = 256;

// Default identifiers the library itself reads.
enum : int {
  kDSaveScreen = 2, kDMonoErrorAttr = 12, kDBorderType = 14, kDBorderAttr = 15,
  kDTitleAttr = 16, kDTitlePos = 17, kDBottomAttr = 18, kDBottomPos = 19,
  kDWindowAttr = 20, kDShowAtOnce = 21, kDWrap = 22, kDScroll = 23, kDShadow = 39,
  kDShadowAttr = 40, kDFillDesktop = 43, kDDesktopChar = 44, kDDesktopAttr = 45,
  kDClearChar = 59,
};

// Position codes of border messages.
constexpr int kPosLeft = 17, kPosRight = 18;

// Compared with the whole border type, so it is not the same as type 0, which draws a frame of
// single lines.
constexpr int kNoBorder = -1;
// The low byte is zero, so frame_chars picks line characters, and the four side bits above it are
// all set: 15 = 8 + 4 + 2 + 1.
constexpr int kAllDoubleBorder = 15 * 256;
constexpr uint8_t kErrorBoxColourAttr = 0x4F;

struct InitialDefault {
  int identifier;
  int value;
};
// Every other identifier starts at 0. Identifier 31 is the form library's help key (F1).
constexpr InitialDefault kInitialDefaults[] = {
    {2, 1},     {12, 0x07}, {14, 0},    {15, 0x70}, {16, 0x0F}, {17, 16},
    {18, 0x0F}, {19, 16},   {20, 0x70}, {21, 1},    {22, 1},    {23, 0},
    {24, 0x07}, {25, 0x70}, {26, 1},    {27, 1},    {28, 0},    {30, 0},
    {31, 0x3B00}, {39, 0},  {40, 0},    {43, 1},    {44, 0x20}, {45, 0x70},
    {59, 0x20},
};

// Starts from an all-zero table and fills in the listed pairs. The library's first state and
// w_reset both use it, so a reset gives the same values as a fresh start.
constexpr std::array<int16_t, kDefaultCount> initial_defaults() {
  std::array<int16_t, kDefaultCount> table{};
  for (const InitialDefault& d : kInitialDefaults) table[d.identifier] = static_cast<int16_t>(d.value);
  return table;
}

// The predefined colour schemes; slots 17 to 31 are empty (all zero).
constexpr uint8_t kSchemes[kSchemeCount][8] = {
    {0x07, 0x07, 0x0F, 0x0F, 0x70, 0x70, 0x08, 0x00},
    {0x01, 0x70, 0x1F, 0x79, 0x71, 0x10, 0x70, 0xDB},
    {0x02, 0x70, 0x2F, 0x7A, 0x72, 0x20, 0x70, 0xDB},
    {0x03, 0x70, 0x3F, 0x7B, 0x73, 0x30, 0x70, 0xDB},
    {0x04, 0x70, 0x4F, 0x7C, 0x74, 0x40, 0x70, 0xDB},
    {0x05, 0x70, 0x5F, 0x7D, 0x75, 0x50, 0x70, 0xDB},
    {0x06, 0x70, 0x6F, 0x7E, 0x76, 0x60, 0x70, 0xDB},
    {0x70, 0x70, 0x7F, 0x7F, 0x0F, 0x07, 0x78, 0xDB},
    {0x87, 0x07, 0x8F, 0x8F, 0x70, 0x70, 0x08, 0x00},
    {0x09, 0x70, 0x90, 0x79, 0x79, 0x1F, 0x70, 0xDB},
    {0x0A, 0x70, 0xA0, 0x7A, 0x7A, 0x2F, 0x70, 0xDB},
    {0x0B, 0x70, 0xB0, 0x7B, 0x7B, 0x3F, 0x70, 0xDB},
    {0x0C, 0x70, 0xC0, 0x7C, 0x7C, 0x4F, 0x70, 0xDB},
    {0x0D, 0x70, 0xD0, 0x7D, 0x7D, 0x5F, 0x70, 0xDB},
    {0x0E, 0x70, 0xE0, 0x7E, 0x7E, 0x6F, 0x70, 0xDB},
    {0x0F, 0x70, 0xF0, 0x7F, 0x0F, 0x0F, 0x78, 0xDB},
    {0x07, 0x07, 0x0F, 0x01, 0x78, 0x70, 0x0F, 0x00},
};

// Where each scheme byte goes, in the order it is applied (-1 ends a list).
// Identifiers beyond those this library reads belong to facilities not built here.
constexpr int kSchemeTargets[8][10] = {
    {45, -1},
    {15, 20, 25, 6, 9, 11, 60, 69, 72, -1},
    {16, 18, 7, 32, 34, -1},
    {36, 67, 70, -1},
    {24, 65, 66, 71, 73, -1},
    {12, 63, 64, -1},
    {40, 42, 68, -1},
    {44, -1},
};

// A message keeps the attribute and position that the defaults held when it was set. Positions 17
// and 18 align it to a side; any other value centres it.
struct BorderMessage {
  bool present = false;
  std::string text;
  uint8_t attr = 0;
  int position = 16;
};

struct Window {
  WindowHandle handle = kNoWindow;
  int column = 0, row = 0;  // interior's top-left cell on the screen
  int width = 0, height = 0;
  // The cells printed into. create_window gives the buffer the size of the interior, but the
  // drawing code treats the two sizes as independent.
  int buffer_width = 0, buffer_height = 0;
  // The buffer cell shown in the interior's top-left corner. Screen row = row + buffer row -
  // view_row, and likewise for columns.
  int view_column = 0, view_row = 0;
  // The print position in buffer cells, not screen cells. It must stay inside the buffer, because
  // print_text indexes the cells with it unchecked.
  int cursor_column = 0, cursor_row = 0;
  int cursor_start = 6, cursor_end = 7;
  uint8_t attr = 0x70;
  bool bordered = false, shadowed = false, displayed = false, scrolling = false;
  bool has_border_record = false;
  int border_type = 0;
  uint8_t border_attr = 0x70;
  uint8_t shadow_attr = 0;
  BorderMessage top, bottom;
  std::unique_ptr<pc::Cell[]> cells;  // buffer_width x buffer_height
};

// What create_window needs beyond place and size. The members have no initial values, so whoever
// makes a style must set them all or value-initialise it, as w_error does.
struct WindowStyle {
  int border_type;
  uint8_t border_attr;
  uint8_t attr;
  bool shadowed;
  uint8_t shadow_attr;
  bool scrolling;
  bool displayed;
  uint8_t clear_char;
};

struct Library {
  bool initialised = false;
  // Stacking order, bottom first. The library owns its windows: those still
  // open when the program ends (inside an error box, say) are freed with it.
  std::vector<std::unique_ptr<Window>> windows;
  // The screen size found by initialise. Every index into image, shown and saved is computed from
  // it, so it must not change while those buffers are in use.
  int columns = 0, rows = 0;
  int page = 0;
  int mode = 3;
  bool colour = true;
  std::vector<pc::Cell> image;  // composed screen
  std::vector<pc::Cell> shown;  // what was last copied to display memory
  std::vector<pc::Cell> saved;  // the screen at initialisation
  bool have_saved = false;
  // When true, compose reads the desktop from `saved`, so that buffer has to stay allocated while
  // the library is initialised.
  bool desktop_is_saved = false;
  // Taken from the defaults by initialise; changing the desktop defaults later has no effect until
  // the library starts again.
  pc::Cell desktop_fill{0x20, 0x70};
  int saved_cursor_row = 0, saved_cursor_column = 0;
  int saved_cursor_start = 6, saved_cursor_end = 7;
  // The screen rows whose composition may have changed since the last update
  // (first to last, the last excluded; none when they are equal): only they are
  // composed again and compared, every other row of the image is as shown.
  int dirty_first = 0, dirty_last = 0;
  // The public call in progress, set on entry by w_set_function, so that w_error can name it.
  int function = 0;
  int last_error = 0;
  int failing_function = 0;
  std::array<int16_t, kDefaultCount> defaults = initial_defaults();
  // Set by schemes 8 to 15 and cleared by w_reset; choosing another scheme or closing the windows
  // leaves it as it is.
  bool bright_backgrounds = false;
};

Library lib;

// Widens the single dirty range to take in these rows, clipped to the screen. Rows 2 to 5 joined
// with rows 10 to 12 give 2 to 12: the rows between are composed too, but update_display finds
// them unchanged and copies nothing.
void mark_rows(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, lib.rows);
  if (first >= last) return;
  // An empty range is replaced, not merged: it usually stands at 0, and taking the minimum with
  // that would drag every update up to the top row.
  if (lib.dirty_first >= lib.dirty_last) {
    lib.dirty_first = first;
    lib.dirty_last = last;
  } else {
    lib.dirty_first = std::min(lib.dirty_first, first);
    lib.dirty_last = std::max(lib.dirty_last, last);
  }
}

void mark_nothing() { lib.dirty_first = lib.dirty_last = 0; }

WindowHandle next_handle = 1;  // never reset, so that a handle is never reused
// Called by destroy_window for each window that closes. w_reset leaves it in place.
WindowCloseHook close_hook = nullptr;

void load_initial_defaults() { lib.defaults = initial_defaults(); }

// No range check: meant for the identifiers named in the enum above.
int dflt(int identifier) { return lib.defaults[identifier]; }

// The pointer stays good while other windows open and close, since the list holds owners and not
// the windows themselves, but it dies with its own window. Look the handle up again after anything
// that may run a hot-key handler.
Window* find_window(WindowHandle handle) {
  if (handle == kNoWindow) return nullptr;
  for (const auto& w : lib.windows)
    if (w->handle == handle) return w.get();
  return nullptr;
}

// initialise goes on to use the page and the buffers without testing them again, so this must
// never return.
[[noreturn]] void fatal_start(const char* message) {
  std::fputs(message, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  pc::exit_program(0);
}

// Display memory, or null when it cannot hold the image (not of the size the
// library started with). In a graphics mode the text page stands over the graph.
pc::Cell* display_page() {
  if (!pc::display_ready()) return nullptr;
  if (pc::text_columns() != lib.columns || pc::text_rows() != lib.rows) return nullptr;
  return pc::text_page(lib.page);
}

// Does nothing when already running. Otherwise it records the mode, cursor and screen contents,
// which shutdown puts back, and reads the desktop defaults.
void initialise() {
  if (lib.initialised) return;
  pc::Cell* page = pc::display_ready() ? pc::text_page(pc::active_page()) : nullptr;
  if (page == nullptr || pc::text_columns() <= 0 || pc::text_rows() <= 0)
    fatal_start("ERROR-Unable to set screen mode");
  lib.columns = pc::text_columns();
  lib.rows = pc::text_rows();
  lib.page = pc::active_page();
  lib.mode = pc::video_mode();
  lib.colour = lib.mode != 7;
  pc::get_cursor(lib.page, &lib.saved_cursor_row, &lib.saved_cursor_column);
  pc::get_cursor_shape(&lib.saved_cursor_start, &lib.saved_cursor_end);
  const size_t cells = static_cast<size_t>(lib.columns) * lib.rows;
  try {
    // `shown` starts as what is really on the screen, so the first update writes just the cells
    // that differ from it.
    lib.shown.assign(page, page + cells);
    lib.have_saved = dflt(kDSaveScreen) != 0;
    if (lib.have_saved) lib.saved = lib.shown;
    // This fill only gives the image its size: update_display composes a row before it compares
    // it.
    lib.image.assign(cells, pc::Cell{0x20, 0x07});
  } catch (const std::bad_alloc&) {
    fatal_start("ERROR-Insufficient far memory for window library use");
  }
  lib.desktop_is_saved = dflt(kDFillDesktop) == 0 && lib.have_saved;
  lib.desktop_fill = pc::Cell{static_cast<uint8_t>(dflt(kDDesktopChar)),
                              static_cast<uint8_t>(dflt(kDDesktopAttr))};
  lib.initialised = true;
  // A desktop of the saved screen is what display memory shows already: only
  // the windows will change rows. A filled desktop changes them all.
  mark_nothing();
  if (!lib.desktop_is_saved) mark_rows(0, lib.rows);
}

// Swapping with an empty vector gives the memory back, which clear() would not do. have_saved
// drops together with the buffer it describes.
void release_screen_buffers() {
  std::vector<pc::Cell>().swap(lib.image);
  std::vector<pc::Cell>().swap(lib.shown);
  std::vector<pc::Cell>().swap(lib.saved);
  lib.have_saved = false;
}

// Restores the screen the program had before the first window opened.
void shutdown() {
  if (!lib.initialised) return;
  // The mode goes back first, because display_page returns null unless the screen has the size
  // recorded at the start.
  if (pc::display_ready() && pc::video_mode() != lib.mode) pc::set_video_mode(lib.mode);
  if (pc::Cell* page = display_page()) {
    const size_t cells = static_cast<size_t>(lib.columns) * lib.rows;
    // Without a saved copy the screen can only be blanked.
    if (lib.have_saved)
      std::copy(lib.saved.begin(), lib.saved.end(), page);
    else
      std::fill(page, page + cells, pc::Cell{0x20, 0x07});
  }
  pc::set_cursor(lib.page, lib.saved_cursor_row, lib.saved_cursor_column);
  pc::set_cursor_shape(lib.saved_cursor_start, lib.saved_cursor_end);
  release_screen_buffers();
  // The next w_open or w_error runs initialise again and takes a new snapshot of the screen.
  lib.initialised = false;
  mark_nothing();
}

// ---- Composition --------------------------------------------------------

struct FrameChars {
  // frame_chars fills this structure by position, so the order of the members matters; note that
  // bottom_right comes before bottom_left.
  uint8_t top, bottom, left, right;
  uint8_t top_left, top_right, bottom_right, bottom_left;
};

// Corner characters by (horizontal double) + 2 x (vertical double).
constexpr uint8_t kTopLeft[4] = {0xDA, 0xD5, 0xD6, 0xC9};
constexpr uint8_t kTopRight[4] = {0xBF, 0xB8, 0xB7, 0xBB};
constexpr uint8_t kBottomRight[4] = {0xD9, 0xBE, 0xBD, 0xBC};
constexpr uint8_t kBottomLeft[4] = {0xC0, 0xD4, 0xD3, 0xC8};

// A non-zero low byte is the character for the whole frame: type 0x23 draws it all with '#'.
// Otherwise bits 8 to 11 choose a single or double line for each side.
FrameChars frame_chars(int border_type) {
  const int single_char = border_type & 0xFF;
  if (single_char != 0) {
    const uint8_t c = static_cast<uint8_t>(single_char);
    return {c, c, c, c, c, c, c, c};
  }
  // Bit values are 8 top, 4 right, 2 bottom, 1 left. Type 0x0A00 gives 10 = 8 + 2: top and bottom
  // double, sides single, so the top left corner has index 1 and is 0xD5.
  const int set = (border_type >> 8) & 15;
  const bool top = set & 8, right = set & 4, bottom = set & 2, left = set & 1;
  auto corner = [](const uint8_t* table, bool horizontal, bool vertical) {
    return table[(horizontal ? 1 : 0) + (vertical ? 2 : 0)];
  };
  return {static_cast<uint8_t>(top ? 0xCD : 0xC4),   static_cast<uint8_t>(bottom ? 0xCD : 0xC4),
          static_cast<uint8_t>(left ? 0xBA : 0xB3),  static_cast<uint8_t>(right ? 0xBA : 0xB3),
          corner(kTopLeft, top, left),               corner(kTopRight, top, right),
          corner(kBottomRight, bottom, right),       corner(kBottomLeft, bottom, left)};
}

// The rows a composition covers (first to last, the last excluded): what falls
// outside them is not drawn.
struct Rows {
  int first, last;
  bool has(int row) const { return row >= first && row < last; }
};

// Clips to the screen, not to the rows being composed; the callers test those themselves.
void put_cell(int column, int row, pc::Cell cell) {
  if (column < 0 || row < 0 || column >= lib.columns || row >= lib.rows) return;
  lib.image[static_cast<size_t>(row) * lib.columns + column] = cell;
}

// Cells `first` to `last` (excluded) of a row.
void put_run(int first, int last, int row, pc::Cell cell) {
  first = std::max(first, 0);
  last = std::min(last, lib.columns);
  if (row < 0 || row >= lib.rows || first >= last) return;
  pc::Cell* line = &lib.image[static_cast<size_t>(row) * lib.columns];
  std::fill(line + first, line + last, cell);
}

// Changes the attribute and keeps the character, so what lies under a shadow stays readable. It
// therefore has to run after the cells beneath have been drawn.
void shade_cell(int column, int row, uint8_t attr) {
  if (column < 0 || row < 0 || column >= lib.columns || row >= lib.rows) return;
  lib.image[static_cast<size_t>(row) * lib.columns + column].attr = attr;
}

// Centring rounds down: 7 characters in a width of 20 start (20 - 7) / 2 = 6 cells in, which
// leaves 7 cells on the right.
int message_start(const Window& w, const BorderMessage& m) {
  const int length = static_cast<int>(m.text.size());
  if (m.position == kPosLeft) return w.column;
  if (m.position == kPosRight) return w.column + w.width - length;
  return w.column + (w.width - length) / 2;
}

void draw_message(const Window& w, const BorderMessage& m, int screen_row) {
  if (!m.present) return;
  int column = message_start(w, m);
  for (unsigned char c : m.text) put_cell(column++, screen_row, pc::Cell{c, m.attr});
}

void draw_border(const Window& w, Rows rows) {
  const FrameChars f = frame_chars(w.border_type);
  const uint8_t a = w.border_attr;
  const int left = w.column - 1, right = w.column + w.width;
  const int top = w.row - 1, bottom = w.row + w.height;
  if (rows.has(top)) {
    put_cell(left, top, {f.top_left, a});
    put_run(w.column, right, top, {f.top, a});
    put_cell(right, top, {f.top_right, a});
    // Drawn after the run of line characters, which would otherwise overwrite the text.
    draw_message(w, w.top, top);
  }
  if (rows.has(bottom)) {
    put_cell(left, bottom, {f.bottom_left, a});
    put_run(w.column, right, bottom, {f.bottom, a});
    put_cell(right, bottom, {f.bottom_right, a});
    draw_message(w, w.bottom, bottom);
  }
  for (int r = std::max(w.row, rows.first); r < std::min(bottom, rows.last); ++r) {
    put_cell(left, r, {f.left, a});
    put_cell(right, r, {f.right, a});
  }
}

// The shadow falls one cell to the right of and one below the frame.
void draw_shadow(const Window& w, Rows rows) {
  // With a border at column 10, row 5, width 20 and height 4, the shadow stands in column 31 from
  // row 5 to 10 and in row 10 from column 10 to 30. It starts one cell in from the frame's corner
  // at both ends.
  const int b = w.bordered ? 1 : 0;
  const int shadow_column = w.column + w.width + b;
  const int shadow_row = w.row + w.height + b;
  for (int r = std::max(w.row - b + 1, rows.first); r <= shadow_row && r < rows.last; ++r)
    shade_cell(shadow_column, r, w.shadow_attr);
  if (rows.has(shadow_row))
    for (int c = w.column - b + 1; c < shadow_column; ++c) shade_cell(c, shadow_row, w.shadow_attr);
}

void draw_interior(const Window& w, Rows rows) {
  // Starts at the first interior row inside `rows`, so a partial update skips the lines above it
  // without visiting them.
  for (int y = std::max(0, rows.first - w.row); y < w.height && w.row + y < rows.last; ++y) {
    const int screen_row = w.row + y;
    const int buffer_row = w.view_row + y;
    if (screen_row < 0 || screen_row >= lib.rows || buffer_row >= w.buffer_height) continue;
    int first = std::max(0, -w.column);
    int last = std::min(w.width, lib.columns - w.column);
    // The run also ends at the buffer's right edge. Interior cells beyond the buffer are not
    // written, so whatever was composed below them shows through.
    last = std::min(last, w.buffer_width - w.view_column);
    if (last <= first) continue;
    const pc::Cell* src = &w.cells[static_cast<size_t>(buffer_row) * w.buffer_width + w.view_column + first];
    pc::Cell* dst = &lib.image[static_cast<size_t>(screen_row) * lib.columns + w.column + first];
    std::memcpy(dst, src, static_cast<size_t>(last - first) * sizeof(pc::Cell));
  }
}

// Composes the image's rows `rows` from the desktop and the windows, bottom first.
void compose(Rows rows) {
  const size_t first = static_cast<size_t>(rows.first) * lib.columns;
  const size_t cells = static_cast<size_t>(rows.last - rows.first) * lib.columns;
  if (lib.desktop_is_saved)
    std::memcpy(lib.image.data() + first, lib.saved.data() + first, cells * sizeof(pc::Cell));
  else
    std::fill(lib.image.begin() + static_cast<long>(first), lib.image.begin() + static_cast<long>(first + cells),
              lib.desktop_fill);
  for (const auto& w : lib.windows) {
    // A hidden window keeps its place in the stacking order and its contents; it is just not
    // drawn.
    if (!w->displayed) continue;
    if (w->bordered) draw_border(*w, rows);
    draw_interior(*w, rows);
    // The shadow comes last and darkens what the desktop and lower windows have put there; windows
    // higher in the list then cover it.
    if (w->shadowed) draw_shadow(*w, rows);
  }
}

// Composes the rows that may have changed and copies their changed cells into
// display memory (cells written there by others stay until the image changes).
void update_display() {
  if (!lib.initialised || lib.dirty_first >= lib.dirty_last) return;
  pc::Cell* page = display_page();
  // The dirty range is kept here, so the changes are drawn by a later call once display memory
  // fits again.
  if (page == nullptr) return;
  const Rows rows{lib.dirty_first, lib.dirty_last};
  compose(rows);
  const size_t row_bytes = static_cast<size_t>(lib.columns) * sizeof(pc::Cell);
  for (int r = rows.first; r < rows.last; ++r) {
    const size_t first = static_cast<size_t>(r) * lib.columns;
    const pc::Cell* image = lib.image.data() + first;
    pc::Cell* shown = lib.shown.data() + first;
    if (std::memcmp(image, shown, row_bytes) == 0) continue;  // most rows are unchanged
    for (int c = 0; c < lib.columns;) {
      // Four cells at a time past what did not change (most cells of a changed row).
      if (c + 4 <= lib.columns && std::memcmp(image + c, shown + c, 4 * sizeof(pc::Cell)) == 0) {
        c += 4;
        continue;
      }
      // Advances the outer loop's own counter over one group of four, or over the shorter rest at
      // the end of the row.
      for (const int end = std::min(c + 4, lib.columns); c < end; ++c) {
        if (image[c].ch != shown[c].ch || image[c].attr != shown[c].attr) {
          page[first + c] = image[c];
          // Must change together with the page: a cell missed here would be written again at each
          // later update of its row, and would go stale when its old value came back.
          shown[c] = image[c];
        }
      }
    }
  }
  mark_nothing();
}

// The screen rows a window covers: its border and its shadow included.
void mark_window_rows(const Window& w) {
  // A bordered, shadowed window at row 5 with height 4 marks rows 4 to 10. If draw_border or
  // draw_shadow ever reach further, this range must grow with them, or old cells stay on the
  // screen.
  const int b = w.bordered ? 1 : 0;
  mark_rows(w.row - b, w.row + w.height + b + (w.shadowed ? 1 : 0));
}

// A hidden window marks nothing, so `displayed` must already be true when a window is being shown.
void mark_changed(const Window& w) {
  if (w.displayed) mark_window_rows(w);
}

// After buffer row `buffer_row` of a window changed: the screen row showing it.
void mark_buffer_row(const Window& w, int buffer_row) {
  const int y = buffer_row - w.view_row;
  if (w.displayed && y >= 0 && y < w.height) mark_rows(w.row + y, w.row + y + 1);
}

// ---- Window records ------------------------------------------------------

WindowStyle style_from_defaults() {
  // Read when a window opens, so changing these defaults later does not alter the windows already
  // open.
  WindowStyle s;
  s.border_type = dflt(kDBorderType);
  s.border_attr = static_cast<uint8_t>(dflt(kDBorderAttr));
  s.attr = static_cast<uint8_t>(dflt(kDWindowAttr));
  s.shadowed = dflt(kDShadow) != 0;
  s.shadow_attr = static_cast<uint8_t>(dflt(kDShadowAttr));
  s.scrolling = dflt(kDScroll) != 0;
  s.displayed = dflt(kDShowAtOnce) != 0;
  s.clear_char = static_cast<uint8_t>(dflt(kDClearChar));
  return s;
}

// Makes a window and puts it on top. Returns 0, or the error code; the library
// must be initialised.
int create_window(int column, int row, int width, int height, const WindowStyle& style, Window** out) {
  const bool bordered = style.border_type != kNoBorder;
  const int b = bordered ? 1 : 0;
  const int shadow = style.shadowed ? 1 : 0;
  // Summed in 64 bits: a caller's huge width or height must not overflow the check.
  if (column < b || row < b || int64_t{column} + width + b + shadow > lib.columns ||
      int64_t{row} + height + b + shadow > lib.rows)
    return 18;
  // With the upper limits checked above, passing this test also bounds the cell count below to
  // that of the screen.
  if (width < 1 || height < 1) return 16;
  std::unique_ptr<Window> w(new (std::nothrow) Window);
  if (!w) return 6;
  const size_t cells = static_cast<size_t>(width) * height;
  w->cells.reset(new (std::nothrow) pc::Cell[cells]);
  if (!w->cells) return 2;
  std::fill(w->cells.get(), w->cells.get() + cells, pc::Cell{style.clear_char, style.attr});
  w->column = column;
  w->row = row;
  // Interior and buffer start the same size with the view at 0, 0, so buffer cells and interior
  // cells coincide.
  w->width = w->buffer_width = width;
  w->height = w->buffer_height = height;
  w->cursor_start = lib.colour ? 6 : 11;
  w->cursor_end = lib.colour ? 7 : 12;
  w->attr = style.attr;
  w->bordered = bordered;
  w->shadowed = style.shadowed;
  w->displayed = style.displayed;
  w->scrolling = style.scrolling;
  w->has_border_record = bordered || style.shadowed;
  w->border_type = style.border_type;
  w->border_attr = style.border_attr;
  w->shadow_attr = style.shadow_attr;
  // Taken before the move below, which leaves `w` empty.
  Window* made = w.get();
  try {
    lib.windows.push_back(std::move(w));
  } catch (const std::bad_alloc&) {
    return 6;
  }
  // Numbered once the window is in the list, so a failed attempt uses up no handle.
  made->handle = next_handle++;
  mark_changed(*made);
  *out = made;
  return 0;
}

// The hook runs first, while the handle still names an open window. The rows are marked before the
// erase because that frees the window; the pointer is dead afterwards. Redrawing is left to the
// caller.
void destroy_window(Window* w) {
  if (close_hook) close_hook(w->handle);
  mark_changed(*w);
  lib.windows.erase(std::find_if(lib.windows.begin(), lib.windows.end(),
                                 [w](const std::unique_ptr<Window>& open) { return open.get() == w; }));
}

// After a window went away: shut down when it was the last, else redraw.
void after_removal() {
  // After the last window the original screen comes back, so the desktop is not drawn once more.
  if (lib.windows.empty())
    shutdown();
  else
    update_display();
}

void close_every_window() {
  while (!lib.windows.empty()) destroy_window(lib.windows.back().get());
  // One restore at the end replaces a redraw after each window.
  shutdown();
}

// A failed operation must not leave an initialised library without windows:
// its saved screen would go stale.
void settle_after_failure() {
  if (lib.initialised && lib.windows.empty()) shutdown();
}

// ---- Printing --------------------------------------------------------------

void scroll_buffer_up(Window& w) {
  pc::Cell* cells = w.cells.get();
  const size_t row_cells = static_cast<size_t>(w.buffer_width);
  // The rows overlap, hence memmove. In a buffer one row high nothing moves, and the fill below
  // clears that row.
  std::memmove(cells, cells + row_cells, row_cells * (w.buffer_height - 1) * sizeof(pc::Cell));
  std::fill(cells + row_cells * (w.buffer_height - 1), cells + row_cells * w.buffer_height,
            pc::Cell{static_cast<uint8_t>(dflt(kDClearChar)), w.attr});
}

void line_feed(Window& w) {
  // A line feed also returns to the first column, so "\n" alone starts a new line. On the last row
  // of a window that does not scroll the cursor stays on that row, and further text overwrites it.
  w.cursor_column = 0;
  if (w.cursor_row < w.buffer_height - 1)
    ++w.cursor_row;
  else if (w.scrolling)
    scroll_buffer_up(w);
}

// Writes into the buffer from the cursor on, obeying backspace, line feed and carriage return.
// Other bytes, including the remaining control codes, are stored as characters. The caller brings
// the screen up to date.
void print_text(Window& w, const char* text) {
  const bool wrap = dflt(kDWrap) != 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    switch (*p) {
      case 8:
        // Backspace moves the cursor and erases nothing. With wrapping on it steps from the first
        // column to the end of the row above; at the top left it stays put.
        if (w.cursor_column > 0) {
          --w.cursor_column;
        } else if (wrap && w.cursor_row > 0) {
          --w.cursor_row;
          w.cursor_column = w.buffer_width - 1;
        }
        break;
      case 10:
        line_feed(w);
        break;
      case 13:
        w.cursor_column = 0;
        break;
      default:
        w.cells[static_cast<size_t>(w.cursor_row) * w.buffer_width + w.cursor_column] = pc::Cell{*p, w.attr};
        // Wrapping happens as soon as the last column is filled, not at the next character. In a
        // buffer 10 wide, ten characters followed by "\n" therefore move down two rows. Without
        // wrapping the rest of the text lands on the last column, each character replacing the one
        // before.
        if (++w.cursor_column >= w.buffer_width) {
          if (wrap)
            line_feed(w);
          else
            w.cursor_column = w.buffer_width - 1;
        }
        break;
    }
  }
  // Marks the whole window, since a scroll may have moved every row.
  mark_changed(w);
}

// Checks a handle for an operation; reports 8 when it names no open window.
Window* open_window_or_report(WindowHandle handle) {
  Window* w = find_window(handle);
  if (w == nullptr) w_error(8);
  return w;
}

int print_into(WindowHandle handle, const char* text, bool line_end) {
  Window* w = open_window_or_report(handle);
  if (w == nullptr) return -1;
  if (text == nullptr) {
    w_error(1);
    return -1;
  }
  print_text(*w, text);
  if (line_end) print_text(*w, "\n");
  update_display();
  // The length of the caller's text; the line end added by w_printl is not counted.
  return static_cast<int>(std::strlen(text));
}

int set_border_message(WindowHandle handle, const char* text, bool top) {
  Window* w = open_window_or_report(handle);
  if (w == nullptr) return -1;
  if (!w->bordered) {
    w_error(9);
    return -1;
  }
  BorderMessage& m = top ? w->top : w->bottom;
  // A null text removes the message, and the plain border line shows again.
  if (text == nullptr) {
    m.present = false;
    m.text.clear();
  } else {
    // A text exactly as wide as the interior still fits between the corners.
    if (std::strlen(text) > static_cast<size_t>(w->width)) {
      w_error(10);
      return -1;
    }
    try {
      // The copy is made before the swap, so when memory runs out the old message is still whole.
      std::string copy(text);
      m.text.swap(copy);
    } catch (const std::bad_alloc&) {
      w_error(6);
      return -1;
    }
    m.present = true;
    m.attr = static_cast<uint8_t>(dflt(top ? kDTitleAttr : kDBottomAttr));
    m.position = dflt(top ? kDTitlePos : kDBottomPos);
  }
  mark_changed(*w);
  update_display();
  return 0;
}

// Text wider than the window is cut on both sides. The row is not checked and not marked: w_error
// passes rows of a box that create_window has just marked.
void write_line_centred(Window& w, int row, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  const int start = (w.width - length) / 2;
  for (int i = 0; i < length; ++i) {
    const int c = start + i;
    if (c >= 0 && c < w.buffer_width)
      w.cells[static_cast<size_t>(row) * w.buffer_width + c] =
          pc::Cell{static_cast<uint8_t>(text[i]), w.attr};
  }
}

}  // namespace

// ---- Windows ---------------------------------------------------------------

WindowHandle w_open(int column, int row, int width, int height) {
  w_set_function(kFnWOpen);
  // Comes before create_window, whose limits are the screen size that initialise finds.
  initialise();
  Window* w = nullptr;
  const int code = create_window(column, row, width, height, style_from_defaults(), &w);
  if (code != 0) {
    w_error(code);
    settle_after_failure();
    return kNoWindow;
  }
  update_display();
  return w->handle;
}

int w_close(WindowHandle handle) {
  w_set_function(kFnWClose);
  Window* w = open_window_or_report(handle);
  if (w == nullptr) return -1;
  destroy_window(w);
  after_removal();
  return 0;
}

int w_closeall() {
  w_set_function(kFnWCloseAll);
  close_every_window();
  return 0;
}

int w_umessage(WindowHandle w, const char* text) {
  w_set_function(kFnWUmessage);
  return set_border_message(w, text, true);
}

int w_lmessage(WindowHandle w, const char* text) {
  w_set_function(kFnWLmessage);
  return set_border_message(w, text, false);
}

int w_putsat(WindowHandle handle, int column, int row, const char* text) {
  w_set_function(kFnWPutsat);
  Window* w = open_window_or_report(handle);
  if (w == nullptr) return -1;
  if (text == nullptr) {
    w_error(1);
    return -1;
  }
  const size_t length = std::strlen(text);
  // Nothing is written unless the whole text fits: in a buffer 80 wide, 5 characters fit at column
  // 75 and 6 are refused. Unlike w_print, this obeys no control codes and leaves the cursor alone.
  if (row < 0 || row >= w->buffer_height || column < 0 ||
      static_cast<size_t>(column) + length > static_cast<size_t>(w->buffer_width)) {
    w_error(21);
    return -1;
  }
  pc::Cell* cell = &w->cells[static_cast<size_t>(row) * w->buffer_width + column];
  for (size_t i = 0; i < length; ++i) cell[i] = pc::Cell{static_cast<uint8_t>(text[i]), w->attr};
  mark_buffer_row(*w, row);
  update_display();
  return 0;
}

int w_poscurs(WindowHandle handle, int column, int row) {
  w_set_function(kFnWPoscurs);
  Window* w = open_window_or_report(handle);
  if (w == nullptr) return -1;
  // This check keeps the cursor inside the buffer, as print_text requires.
  if (column < 0 || row < 0 || column >= w->buffer_width || row >= w->buffer_height) {
    w_error(11);
    return -1;
  }
  w->cursor_column = column;
  w->cursor_row = row;
  return 0;
}

int w_print(WindowHandle w, const char* text) {
  w_set_function(kFnWPrint);
  return print_into(w, text, false);
}

int w_printl(WindowHandle w, const char* text) {
  w_set_function(kFnWPrintl);
  return print_into(w, text, true);
}

int w_printf(WindowHandle handle, const char* format, ...) {
  w_set_function(kFnWPrintf);
  Window* w = open_window_or_report(handle);
  if (w == nullptr) return -1;
  if (format == nullptr) {
    w_error(1);
    return -1;
  }
  // Output longer than the buffer is cut, never written past it.
  char text[kPrintfBufferSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // After a formatting error the buffer's contents cannot be relied on, so nothing is printed and
  // 0 is returned.
  if (n < 0) text[0] = '\0';
  print_text(*w, text);
  update_display();
  // Counts what was printed after any cut, not the length vsnprintf asked for.
  return static_cast<int>(std::strlen(text));
}

int w_info(WindowHandle handle, int item) {
  w_set_function(kFnWInfo);
  Window* w = open_window_or_report(handle);
  if (w == nullptr) return -1;
  // An unknown item gives -1 with no error box, the same value as a handle that is not open.
  switch (item) {
    case 0: return w->view_column;
    case 1: return w->view_row;
    case 2: return w->width;
    case 3: return w->height;
    case 4: return w->buffer_width;
    case 5: return w->buffer_height;
    case 6: return w->cursor_column;
    case 7: return w->cursor_row;
    case 8: return w->bordered ? 1 : 0;
    case 9: return w->has_border_record ? 1 : 0;
    case 16: return w->displayed ? 1 : 0;
    case 17: return w->column;
    case 18: return w->row;
    case 19: return w->attr;
    case 20: return w->shadowed ? 1 : 0;
    case 21: return 0;  // sub-window link: this library keeps none
    case 22: return w->scrolling ? 1 : 0;
    default: return -1;
  }
}

int w_on(WindowHandle handle) {
  w_set_function(kFnWOn);
  Window* w = open_window_or_report(handle);
  if (w == nullptr) return -1;
  // Set before mark_changed, which ignores hidden windows.
  w->displayed = true;
  mark_changed(*w);
  update_display();
  return 0;
}

// ---- Defaults and colour schemes -------------------------------------------

int d_change(int identifier, int value) {
  w_set_function(kFnDChange);
  if (identifier < 0 || identifier >= kDefaultCount) {
    w_error(3);
    return -1;
  }
  const int previous = lib.defaults[identifier];
  // Stored in 16 bits: 40000 reads back as -25536.
  lib.defaults[identifier] = static_cast<int16_t>(value);
  return previous;
}

int d_read(int identifier) {
  w_set_function(kFnDRead);
  if (identifier < 0 || identifier >= kDefaultCount) {
    w_error(3);
    return -1;
  }
  return lib.defaults[identifier];
}

// A number out of range returns -1 without an error box, unlike d_change.
int d_setscheme(int scheme) {
  if (scheme < 0 || scheme >= kSchemeCount) return -1;
  // Each byte of the scheme is copied to all the identifiers in its list: byte 1 of scheme 1,
  // 0x70, goes to the border attribute 15, the window attribute 20 and the others there. An empty
  // scheme sets them all to 0.
  for (int byte = 0; byte < 8; ++byte)
    for (const int* id = kSchemeTargets[byte]; *id >= 0; ++id) lib.defaults[*id] = kSchemes[scheme][byte];
  if (scheme >= 8 && scheme <= 15) {
    lib.bright_backgrounds = true;
    pc::set_blink(false);  // BIOS 1003h: bit 7 now brightens the background
  }
  return 0;
}

bool w_bright_backgrounds() { return lib.bright_backgrounds; }

void w_reset() {
  while (!lib.windows.empty()) destroy_window(lib.windows.back().get());
  // Drops the buffers without shutdown, so the display and its cursor are left as they are.
  // Handles go on counting from where they were.
  release_screen_buffers();
  lib.initialised = false;
  mark_nothing();
  lib.function = 0;
  lib.last_error = 0;
  lib.failing_function = 0;
  lib.bright_backgrounds = false;
  load_initial_defaults();
}

// ---- Services for the form library and the keyboard module -----------------

bool w_is_open(WindowHandle w) { return find_window(w) != nullptr; }

// The top of the stacking order, even when that window is hidden. While an error box is on top,
// hot keys bound to other windows do not fire, but global ones do.
WindowHandle w_current() { return lib.windows.empty() ? kNoWindow : lib.windows.back()->handle; }

// For the form code: bad arguments are ignored without an error box, and nothing reaches the
// screen until w_refresh or another update.
void w_write_cells(WindowHandle handle, int column, int row, const char* text, int count, uint8_t attr) {
  Window* w = find_window(handle);
  if (w == nullptr || text == nullptr || row < 0 || row >= w->buffer_height) return;
  pc::Cell* line = &w->cells[static_cast<size_t>(row) * w->buffer_width];
  for (int i = 0; i < count; ++i) {
    // Characters left of the buffer are skipped, not shifted: at column -2 the first one written
    // is text[2], in column 0.
    const int c = column + i;
    if (c >= 0 && c < w->buffer_width) line[c] = pc::Cell{static_cast<uint8_t>(text[i]), attr};
  }
  mark_buffer_row(*w, row);
}

void w_place_cursor(WindowHandle handle, int column, int row, bool tall) {
  const Window* w = find_window(handle);
  if (w == nullptr || !lib.initialised) return;
  // Turns a buffer position into a screen position. It moves the hardware cursor and leaves the
  // window's print position alone.
  pc::set_cursor(lib.page, w->row + row - w->view_row, w->column + column - w->view_column);
  if (tall)
    pc::set_cursor_shape(lib.colour ? 3 : 5, lib.colour ? 7 : 12);
  else
    pc::set_cursor_shape(w->cursor_start, w->cursor_end);
}

void w_refresh() { update_display(); }

void w_set_close_hook(WindowCloseHook hook) { close_hook = hook; }

// ---- Error reporting ---------------------------------------------------------

void w_set_function(int identifier) { lib.function = identifier; }
int w_last_error() { return lib.last_error; }
int w_failing_function() { return lib.failing_function; }

// Opens a box above everything and waits for a key. R closes it and returns, so the caller must
// then give its own failure result; T ends the program. Hot-key handlers can run during the wait
// and close windows, so window pointers held from before the call may be dead afterwards.
void w_error(int code) {
  lib.last_error = code;
  // Copied now because calls made while the box waits, such as k_addkey, set `function` again.
  lib.failing_function = lib.function;

  // Shows the last two digits without the sign: 137 gives 37 and -5 gives 05. Taking the remainder
  // first means the negation cannot overflow.
  int two_digits = code % 100;
  if (two_digits < 0) two_digits = -two_digits;
  char line1[32];
  std::snprintf(line1, sizeof line1, "Error %02d detected", two_digits);
  char line2[64];
  std::snprintf(line2, sizeof line2, "In function: %s", w_function_name(lib.failing_function));
  const char* line3 = w_error_text(code);
  const char* line4 = "Return an error or Terminate the program?";
  const char* lines[4] = {line1, line2, line3, line4};
  int width = 0;
  for (const char* l : lines) width = std::max(width, static_cast<int>(std::strlen(l)));

  // Before initialise the screen size is unknown, so the box then goes to 1, 1, the first place
  // with room for its border. On 80 x 25 with lines of at most 41 characters it otherwise opens at
  // column 19, row 10.
  const bool was_initialised = lib.initialised;
  int column = 1, row = 1;
  if (was_initialised) {
    column = (lib.columns - width) / 2;
    row = (lib.rows - 4) / 2;
  }
  // Needed even for an error raised with no window open: the box takes its limits and the choice
  // of attribute from the values this sets.
  initialise();
  WindowStyle style{};
  style.border_type = kAllDoubleBorder;
  style.attr = lib.colour ? kErrorBoxColourAttr : static_cast<uint8_t>(dflt(kDMonoErrorAttr));
  style.border_attr = style.attr;
  style.displayed = true;
  style.clear_char = 0x20;
  Window* box = nullptr;
  // Calls create_window directly, because w_open reports its failures through w_error and would
  // come back here without end.
  if (create_window(column, row, width, 4, style, &box) != 0) {
    close_every_window();
    // The fourth line is left out, as there is no choice to offer: the program ends. The windows
    // are closed first, so the original screen is back before the text is written.
    for (int i = 0; i < 3; ++i) {
      std::fputs(lines[i], stderr);
      std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    pc::exit_program(255);
  }
  for (int i = 0; i < 4; ++i) write_line_centred(*box, i, lines[i]);
  // The handle is kept instead of the pointer, which a hot-key handler could leave dangling during
  // k_getkey.
  const WindowHandle box_handle = box->handle;
  update_display();

  for (;;) {
    const uint16_t key = k_getkey();
    if (key == 'R' || key == 'r') {
      // The box may be gone already if a hot-key handler closed every window.
      if (Window* still_open = find_window(box_handle)) {
        destroy_window(still_open);
        after_removal();
      }
      return;
    }
    // Any other key falls through, and the loop waits for the next one.
    if (key == 'T' || key == 't') {
      close_every_window();
      pc::exit_program(255);
    }
  }
}
