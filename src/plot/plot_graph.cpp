// The plot routine: graphics mode, the font search, the palette, the mapping of
// the world window onto the screen, the axes with their ticks and labels, the
// caller's drawing and title routines, and the graphic menu until the user quits.
#include "plot/plot_graph.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/session.h"
#include "core/system_parameters.h"
#include "pc/graphics.h"
#include "plot/tick_labels.h"

namespace {

PlotRoutine drawing_routine = nullptr;
PlotRoutine title_routine = nullptr;
PlotRoutine extension_routine = nullptr;
// Only the pointer is kept, so the text must stay alive for as long as plots may show it;
// reset_plot drops it.
const char* plot_note = nullptr;

// The font search runs once per program run; a plot with options bit 1 ends it.
bool fonts_loaded = false;
int font_height = 0;
int font_width = 0;  // 0: no font in use

// These start values stand until plot_graph replaces them with the configuration of the mode it
// has set. Width and height are counts, so the last pixel of a 640 wide screen is 639.
PlotDisplay display = {640, 480, 80, 30};
int drawn_memory = 0;

// Doubles converted to pixel coordinates are truncated toward zero; values beyond
// the 16-bit range are held at its ends (the clip region cuts them anyway).
int16_t to_int16(double value) {
  // The negated test also catches a NaN, which fails every comparison; it becomes 0, while -40000
  // becomes -32768. Without these guards the cast below would be undefined for such values.
  if (!(value > -32768.0)) return std::isnan(value) ? 0 : -32768;
  if (value > 32767.0) return 32767;
  return static_cast<int16_t>(value);
}

bool font_in_use() { return font_width != 0; }

void search_fonts() {
  // Set before anything can fail, so that an unsuccessful search is not repeated at the next plot.
  // Each early return leaves font_width at 0, which selects the text-cell output.
  fonts_loaded = true;
  font_width = 0;
  font_height = 0;
  char buffer[80];
  const char* dir = std::getenv("FONTDIR");
  if (dir == nullptr) return;
  // A value too long for the work buffer is refused rather than cut.
  if (std::snprintf(buffer, sizeof buffer, "%s*.fon", dir) >= static_cast<int>(sizeof buffer)) return;
  if (pc::g_load_fonts(buffer) <= 0) return;
  const char* face = std::getenv("FONTFACE");
  if (face == nullptr || std::strlen(face) >= sizeof buffer) return;
  std::snprintf(buffer, sizeof buffer, "%s", face);
  if (pc::g_select_font(buffer) > 0) pc::g_font_info(&font_height, &font_width);
}

// Needs a window that is not empty, which draw_axes checks first. The window takes 1/1.3 of the
// width, with margins of 0.2 and 0.1 window widths at left and right: on 640 pixels x_min lands at
// 98 and x_max at 590. Vertically, on 480 pixels, y_max lands at 33 and y_min at 365; y_scale is
// negative because pixel rows grow downwards.
void compute_mapping() {
  PlotState& p = params.plot;
  const double x_min = p.x_min, x_max = p.x_max, y_min = p.y_min, y_max = p.y_max;
  const double x_scale = (display.width / 1.3) / (x_max - x_min);
  const double y_scale = (0.9 * display.height / 1.3) / (y_min - y_max);
  p.x_scale = x_scale;
  p.x_offset = (0.2 * x_max - 1.2 * x_min) * x_scale;
  p.y_scale = y_scale;
  p.y_offset = (0.1 * y_min - 1.1 * y_max) * y_scale;
  p.column_offset = 1;
  // The minus ones make the end pixels meet the end cells: with 80 columns on 640 pixels, pixel 0
  // gives column 1 and pixel 639 gives column 80.
  p.columns_per_pixel = static_cast<double>(display.columns - 1) / (display.width - 1);
  p.row_offset = 1;
  p.rows_per_pixel = static_cast<double>(display.rows - 1) / (display.height - 1);
}

void end_graph() {
  release_cursor();
  pc::g_set_mode(pc::kModeAtStart);
}

}  // namespace

PlotDisplay plot_display() { return display; }
PlotRoutine plot_extension() { return extension_routine; }
int plot_drawn_memory() { return drawn_memory; }

void reset_plot() {
  params.plot.mode = -3;
  params.plot.rows = -1;
  drawing_routine = title_routine = extension_routine = nullptr;
  plot_note = nullptr;
}

void set_plot_mode(int16_t mode, int16_t rows) {
  params.plot.mode = mode;
  params.plot.rows = rows;
}

void set_plot_note(const char* text) { plot_note = text; }

void set_plot_routines(PlotRoutine drawing, PlotRoutine title, PlotRoutine extension) {
  drawing_routine = drawing;
  title_routine = title;
  extension_routine = extension;
}

// The pixel position is stored even when the result is 1, and world_to_cell relies on that. Each
// call overwrites the previous position, so callers that need two points copy the first.
int world_to_pixel(double x, double y) {
  PlotState& p = params.plot;
  const int16_t px = to_int16(p.x_scale * x + p.x_offset);
  const int16_t py = to_int16(p.y_scale * y + p.y_offset);
  p.pixel_x = px;
  p.pixel_y = py;
  return (px < 0 || px > display.width || py < 0 || py > display.height) ? 1 : 0;
}

// Inverse of world_to_pixel with the current scales. On a result of 1 or 2 the cursor position
// keeps its former value.
int pixel_to_world(int x, int y) {
  PlotState& p = params.plot;
  if (x < 0 || x > display.width || y < 0 || y > display.height) return 2;
  const double x_scale = p.x_scale, y_scale = p.y_scale;
  if (x_scale == 0 || y_scale == 0) return 1;
  p.cursor_x = (x - p.x_offset) / x_scale;
  p.cursor_y = (y - p.y_offset) / y_scale;
  return 0;
}

// Goes through world_to_pixel, so pixel_x and pixel_y change too. Pixel 320 of 640 with 80 columns
// gives 40.56, cut to column 40. A point off the screen yields the nearest edge cell, and only the
// returned status tells it apart.
int world_to_cell(double x, double y) {
  const int status = world_to_pixel(x, y);
  PlotState& p = params.plot;
  int column = to_int16(p.pixel_x * p.columns_per_pixel + 1);
  int row = to_int16(p.pixel_y * p.rows_per_pixel + 1);
  if (column < 1) column = 1;
  if (column > display.columns) column = display.columns;
  if (row < 1) row = 1;
  if (row > display.rows) row = display.rows;
  p.cell_column = static_cast<int16_t>(column);
  p.cell_row = static_cast<int16_t>(row);
  return status;
}

// Takes the row first, unlike the x, y order of the other mappings. The result overwrites pixel_x
// and pixel_y.
void cell_to_pixel(int row, int column) {
  PlotState& p = params.plot;
  const double cpp = p.columns_per_pixel, rpp = p.rows_per_pixel;
  p.pixel_x = to_int16((column - 1) / cpp);
  p.pixel_y = to_int16((row - 1) / rpp);
}

void put_text(int row, int column, const char* text) {
  if (!font_in_use()) {
    if (row >= 0) pc::g_set_text_position(row, column);
    pc::g_text_output(text);
    return;
  }
  if (row >= 0) {
    cell_to_pixel(row, column);
    pc::g_move_to(params.plot.pixel_x, params.plot.pixel_y);
  }
  pc::g_graphics_text(text);
}

int draw_axes() {
  PlotState& p = params.plot;
  const double x_min = p.x_min, x_max = p.x_max, y_min = p.y_min, y_max = p.y_max;
  if (x_max - x_min <= 0 || y_max - y_min <= 0) return 1;
  compute_mapping();
  pc::g_drawing_colour(1);
  pc::g_text_colour(1);
  pc::g_text_window(1, 1, display.rows, display.columns);
  // The ticks and labels lie partly outside the axes, so the clip region must cover the whole
  // screen here.
  pc::g_clip_region(0, 0, display.width, display.height);

  // One stroke draws both axes: from the bottom right corner to the bottom left, then up to the
  // top left.
  world_to_pixel(x_max, y_min);
  pc::g_move_to(p.pixel_x, p.pixel_y);
  world_to_pixel(x_min, y_min);
  pc::g_line_to(p.pixel_x, p.pixel_y);
  world_to_pixel(x_min, y_max);
  pc::g_line_to(p.pixel_x, p.pixel_y);

  // A fifth of the range per step: a window from 0 to 10 gets ticks at 0, 2, 4, 6, 8 and 10.
  const double x_step = (x_max - x_min) / 5;
  const std::vector<double> xs = tick_values(x_min, x_max, x_step);
  const std::vector<std::string> x_labels = tick_labels(xs);
  for (size_t i = 0; i < xs.size(); ++i) {
    const double x = xs[i];
    world_to_pixel(x, y_min);
    const int px = p.pixel_x, py = p.pixel_y;
    pc::g_move_to(px, py - 3);
    pc::g_line_to(px, py + 3);
    const char* label = x_labels[i].c_str();
    if (font_in_use()) {
      pc::g_move_to(px - pc::g_text_extent(label) / 2, py + 5);
      pc::g_graphics_text(label);
    } else {
      world_to_cell(x, y_min);
      const int length = static_cast<int>(std::strlen(label));
      // Half the length centres the label under its tick: "2.000" starts two columns left of the
      // tick's cell.
      pc::g_set_text_position(p.cell_row + 2, p.cell_column - length / 2);
      pc::g_text_output(label);
      pc::g_anchor_last_text(px, py, pc::AnchorKind::kBelow);
    }
  }
  const double y_step = (y_max - y_min) / 5;
  const std::vector<double> ys = tick_values(y_min, y_max, y_step);
  const std::vector<std::string> y_labels = tick_labels(ys);
  for (size_t i = 0; i < ys.size(); ++i) {
    const double y = ys[i];
    world_to_pixel(x_min, y);
    const int px = p.pixel_x, py = p.pixel_y;
    pc::g_move_to(px - 6, py);
    pc::g_line_to(px + 6, py);
    const char* label = y_labels[i].c_str();
    if (font_in_use()) {
      // The tick reaches 6 pixels left of the axis, which leaves a gap of 3 before the label. A
      // label too wide for the margin starts at the screen edge.
      int left = px - 9 - pc::g_text_extent(label);
      if (left < 0) left = 0;
      pc::g_move_to(left, py - (font_height - 3));
      pc::g_graphics_text(label);
    } else {
      world_to_cell(x_min, y);
      const int length = static_cast<int>(std::strlen(label));
      // Leaves two blank cells before the axis: with the axis in column 13, "2.000" fills columns
      // 6 to 10.
      pc::g_set_text_position(p.cell_row, p.cell_column - (length + 2));
      pc::g_text_output(label);
      pc::g_anchor_last_text(px, py, pc::AnchorKind::kLeftOf);
    }
  }
  return 0;
}

int plot_graph(double x_lo, double x_hi, double y_lo, double y_hi, int16_t options, int16_t printer) {
  // Marking the search as done keeps the font off for later plots as well, not just this one.
  if (options & 2) {
    fonts_loaded = true;
    font_width = 0;
    font_height = 0;
  }
  if (!fonts_loaded) search_fonts();

  // A failure here returns before prepare_cursor has run, so end_graph, which releases the cursor,
  // is not used.
  if (pc::g_set_mode_rows(params.plot.mode, params.plot.rows) == 0) {
    pc::g_set_mode(pc::kModeAtStart);
    return 1;
  }
  uint32_t palette[16];
  std::memcpy(palette, reinterpret_cast<const unsigned char*>(&params.plot) + offsetof(PlotState, palette),
              sizeof palette);
  pc::g_remap_all_palette(palette);
  // Read after the mode is set, because the sizes depend on that mode; the mapping and the clip
  // regions are built on them.
  const pc::GraphicsConfig config = pc::g_config();
  display = {config.width, config.height, config.text_columns, config.text_rows};
  pc::g_text_wrap(false);
  drawn_memory = session.active_memory;

  PlotState& p = params.plot;
  // The window is stored twice: the menu may change the current one, while entry_window keeps the
  // caller's values for restore_entry_window.
  p.x_min = p.entry_window[0] = x_lo;
  p.x_max = p.entry_window[1] = x_hi;
  p.y_min = p.entry_window[2] = y_lo;
  p.y_max = p.entry_window[3] = y_hi;

  prepare_cursor();
  for (;;) {
    pc::g_clear(0);
    // Checked on each pass, since the menu may have left an empty window. The cursor is prepared
    // by now, so this exit goes through end_graph.
    if (draw_axes() == 1) {
      end_graph();
      return 2;
    }
    // Confines the drawing routine to the rectangle of the axes, so that curves running beyond a
    // zoomed window do not cross the labels. The top left corner is copied before the second
    // mapping overwrites it.
    world_to_pixel(p.x_min, p.y_max);
    const int left = p.pixel_x, top = p.pixel_y;
    world_to_pixel(p.x_max, p.y_min);
    pc::g_clip_region(left, top, p.pixel_x, p.pixel_y);
    pc::g_drawing_colour(2);
    if (drawing_routine != nullptr) drawing_routine();

    pc::g_text_window(1, 1, display.rows, display.columns);
    // The full screen is opened again, as the title and the note may lie outside the axes.
    pc::g_clip_region(0, 0, display.width - 1, display.height - 1);
    pc::g_drawing_colour(1);
    pc::g_text_colour(1);
    if (title_routine != nullptr) title_routine();
    if (plot_note != nullptr) put_text(1, 1, plot_note);

    // Any result other than 'Q' starts another pass, which recomputes the mapping from the window
    // as the menu left it.
    if (graphic_menu(printer) == 'Q') {
      end_graph();
      return 0;
    }
  }
}

// Changes the window only; the scales and offsets follow when draw_axes next runs.
void restore_entry_window() {
  PlotState& p = params.plot;
  p.x_min = p.entry_window[0];
  p.x_max = p.entry_window[1];
  p.y_min = p.entry_window[2];
  p.y_max = p.entry_window[3];
}
