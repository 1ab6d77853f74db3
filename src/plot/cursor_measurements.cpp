// The cursor screen of the memory plots: two vertical cursor lines drawn in
// exclusive-or, moved by the keyboard or the mouse, and the measurements between them (values,
// differences, peak and average area, mean and RMS), appended to "zqdigit.prn".
#include "plot/cursor_measurements.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "automation/error_box.h"
#include "core/session.h"
#include "core/status_screen.h"
#include "core/system_parameters.h"
#include "pc/file_save.h"
#include "pc/graphics.h"
#include "pc/pc.h"
#include "plot/curves.h"
#include "plot/plot_graph.h"
#include "ui/console.h"
#include "ui/keyboard.h"

namespace {

// Runs a loop that turns keys or mouse clicks into moves of the two cursor lines, and turns Enter
// or a click into a measurement shown on text row 2. One CursorScreen, local to cursor_screen,
// carries the line positions, the display mode and the last results between the helpers. A
// measurement maps the pixel columns back to point positions, reads the curve of the active memory
// and leaves up to four numbers, which S then appends to the file. Erasing works by drawing a line
// a second time, so write mode, line style and drawing colour must stay unchanged from the first
// line drawn to the last one erased.
constexpr const char* kDigitFileName = "zqdigit.prn";

struct CursorScreen {
  int left = 0, right = 0;         // pixel columns xl < xr of the two lines
  int top = 0, bottom = 0;         // pixel rows of the line ends
  // Pixel columns of x_min and x_max, the outer bounds for both lines.
  int left_limit = 0, right_limit = 0;
  bool left_active = true;
  // Runs 0 to 3: positions, differences, peak and area, mean and RMS.
  int display_mode = 0;
  // Results in the order they go to the file; their meaning depends on display_mode, and places a
  // mode doesn't use are set to 0.
  double stored[4] = {0, 0, 0, 0};
  // True once measure has run, until clear_measurement_line blanks the row; store refuses to write
  // while it is false.
  bool shown = false;
};

void draw_line_at(const CursorScreen& s, int column) {
  pc::g_move_to(column, s.bottom);
  pc::g_line_to(column, s.top);
}

// Erase at the old column (exclusive-or), then draw at the new one.
void move_line(const CursorScreen& s, int& column, int to) {
  draw_line_at(s, column);
  column = to;
  draw_line_at(s, column);
}

// Curve 0 shows the memory that was active when the plot was drawn.
int curve_of(int memory_index) { return memory_index == plot_drawn_memory() ? 0 : 1; }
// Text colour 2 for the memory the plot was drawn from, 3 for the other.
int colour_of(int memory_index) { return 2 + curve_of(memory_index); }

void clear_measurement_line(CursorScreen& s) {
  pc::g_set_text_position(2, 1);
  pc::g_text_output("                                                                               ");
  s.shown = false;
}

// Indices outside the curve arrays are held at their ends: the lines stand on the
// plot, but a mapped-back position can fall a fraction outside 0..1023.
double curve_value(const double* v, long i) {
  if (i < 0) i = 0;
  if (i > 1023) i = 1023;
  return v[i];
}

// A whole-numbered position as a point index, held just outside the arrays so
// that the conversion stays defined (a position that is not a number counts as 0).
long index_of(double whole) {
  // Written as a negated test so that a NaN enters this branch too: it fails whole < 0 and gives
  // 0, while -1 and below give -1. The cast below then sees only values it can represent.
  if (!(whole > -1)) return whole < 0 ? -1 : 0;
  if (whole > 1024) return 1024;
  return static_cast<long>(whole);
}

// Linear interpolation between the two neighbouring points: with v[10] = 4 and v[11] = 8, x =
// 10.25 gives 4 + 4 * 0.25 = 5. A whole x returns its point directly, since c - f would be 0.
double value_at(const double* v, double x) {
  const double f = std::floor(x), c = std::ceil(x);
  if (f == c) return curve_value(v, index_of(f));
  const double vf = curve_value(v, index_of(f)), vc = curve_value(v, index_of(c));
  return vf + (vc - vf) * (x - f) / (c - f);
}

void measure(CursorScreen& s) {
  clear_measurement_line(s);
  s.shown = true;
  pc::g_set_text_position(2, 1);
  const int m = session.active_memory;
  pc::g_text_colour(colour_of(m));
  const int n = memory(m).descriptor.nb_points;
  const char domain = memory(m).descriptor.domain;
  const double* v = curves[curve_of(m)];

  // pixel_to_world leaves its result in params.plot.cursor_x, so the left position must be copied
  // before the second call overwrites it.
  pixel_to_world(s.left, s.top);
  const double xl = params.plot.cursor_x;
  pixel_to_world(s.right, s.top);
  const double xr = params.plot.cursor_x;
  const double yl = value_at(v, xl), yr = value_at(v, xr);
  const double g = params.generated_length;
  // Converts a point position to the axis unit by domain: with g = 2 and n = 1024, x = 512 becomes
  // 256 for 'T' and 1 otherwise.
  auto physical = [&](double x) { return domain == 'T' ? x / g : x * g / n; };
  const double tl = physical(xl), tr = physical(xr);

  char line[160];
  switch (s.display_mode) {
    case 0:
      std::snprintf(line, sizeof line, "DM%1d M%1d Left = (%10.3lg,%10.3lg), Right = (%10.3lg,%10.3lg)",
                    s.display_mode, m, tl, yl, tr, yr);
      s.stored[0] = tl, s.stored[1] = yl, s.stored[2] = tr, s.stored[3] = yr;
      break;
    case 1: {
      const double dx = std::fabs(tr - tl), dy = std::fabs(yr - yl);
      std::snprintf(line, sizeof line, "DM%1d M%1d Delta_X = %10.3lg, 1/Delta_X = %10.3lg, Delta_Y = %10.3lg",
                    s.display_mode, m, dx, 1 / dx, dy);
      s.stored[0] = dx, s.stored[1] = 1 / dx, s.stored[2] = dy, s.stored[3] = 0;
      break;
    }
    case 2: {
      double s0 = 0, s1 = 0;
      // Takes in the points just outside the lines as well, from floor(xl) to ceil(xr) inclusive.
      for (long i = index_of(std::floor(xl)); i <= index_of(std::ceil(xr)); ++i) {
        s0 += curve_value(v, i);
        s1 += static_cast<double>(i) * curve_value(v, i);
      }
      // The peak is the centroid of the values, not the highest point: 1, 2, 1 at points 10, 11,
      // 12 give s0 = 4, s1 = 44 and position 11, converted only afterwards.
      const double peak = physical(s1 / s0);
      const double area = tr == tl ? 0 : s0 / (tr - tl);
      std::snprintf(line, sizeof line, "DM%1d M%1d Peak_position = %10.3lg, Average_area = %10.3lg",
                    s.display_mode, m, peak, area);
      s.stored[0] = peak, s.stored[1] = area, s.stored[2] = 0, s.stored[3] = 0;
      break;
    }
    default: {
      const long f = index_of(std::floor(xl)), h = index_of(std::floor(xr));
      // With a single point the divisor h - f of the RMS would be 0.
      if (f == h) {
        std::snprintf(line, sizeof line, "Not enought points between cursors !");
        break;
      }
      double sum = 0;
      for (long i = f; i <= h; ++i) sum += curve_value(v, i);
      const double mean = sum / static_cast<double>(h - f + 1);
      double squares = 0;
      for (long i = f; i <= h; ++i) squares += (curve_value(v, i) - mean) * (curve_value(v, i) - mean);
      // Deviation about the mean, divided by one less than the number of points: 1, 2, 3 give mean
      // 2, squares 2 and RMS sqrt(2 / 2) = 1.
      const double rms = std::sqrt(squares / static_cast<double>(h - f));
      std::snprintf(line, sizeof line, "DM%1d M%1d Mean value = %10.3lg, RMS = %10.3lg", s.display_mode, m, mean,
                    rms);
      s.stored[0] = mean, s.stored[1] = rms, s.stored[2] = 0, s.stored[3] = 0;
      break;
    }
  }
  pc::g_text_output(line);
}

// The line goes at the end of the file, whole or not at all; a file that
// cannot be written is told in an error box, and the session goes on.
void store(const CursorScreen& s) {
  // Changing the mode or the memory clears `shown`, so the mode and memory number written below
  // are those of the last measurement.
  if (!s.shown) {
    con_print("\a");
    return;
  }
  char line[160];
  const int length = std::snprintf(line, sizeof line, "%1d,%1d,%lg,%lg,%lg,%lg\n", s.display_mode,
                                   static_cast<int>(session.active_memory), s.stored[0], s.stored[1],
                                   s.stored[2], s.stored[3]);
  // snprintf returns the length the full text would need, so it is held to what the buffer
  // contains.
  const size_t size = std::min(static_cast<size_t>(length), sizeof line - 1);
  if (pc::append_file(kDigitFileName, line, size) != 0) report_file_not_saved(kDigitFileName, errno);
}

// One-pixel steps may bring the lines to adjacent columns. A ten-pixel step is refused unless it
// leaves room: the right line needs at least left + 12 and so lands no nearer than left + 2.
void step_left(CursorScreen& s, int pixels) {
  if (s.left_active) {
    if (pixels == 1 ? s.left > s.left_limit : s.left_limit + 10 < s.left) move_line(s, s.left, s.left - pixels);
  } else {
    if (pixels == 1 ? s.right - 1 > s.left : s.left + 11 < s.right) move_line(s, s.right, s.right - pixels);
  }
}

// Mirror of step_left: here the left line is stopped by the right one, and the right line by
// right_limit.
void step_right(CursorScreen& s, int pixels) {
  if (s.left_active) {
    if (pixels == 1 ? s.right - 1 > s.left : s.right - 11 > s.left) move_line(s, s.left, s.left + pixels);
  } else {
    if (pixels == 1 ? s.right < s.right_limit : s.right_limit - 10 > s.right) move_line(s, s.right, s.right + pixels);
  }
}

}  // namespace

void cursor_screen() {
  const int saved_write_mode = pc::g_write_mode();
  const uint16_t saved_style = pc::g_line_style();
  pc::g_set_line_style(0x5555);
  pc::g_set_write_mode(pc::kWriteXor);
  pc::g_drawing_colour(1);
  pc::g_text_colour(1);

  CursorScreen s;
  const double x_min = params.plot.x_min, x_max = params.plot.x_max;
  const double y_min = params.plot.y_min, y_max = params.plot.y_max;
  // The lines start at a quarter and three quarters of the x range. This call also gives the top
  // row from y_max, the next one the bottom row from y_min; each overwrites the shared pixel_x and
  // pixel_y.
  world_to_pixel(x_min + 0.25 * (x_max - x_min), y_max);
  s.left = params.plot.pixel_x;
  s.top = params.plot.pixel_y;
  world_to_pixel(x_min + 0.75 * (x_max - x_min), y_min);
  s.right = params.plot.pixel_x;
  s.bottom = params.plot.pixel_y;

  pc::g_clear(2);
  pc::g_set_text_position(1, 1);
  pc::g_text_output("(M)emory, curs (L) (R), (D)isplaymode, (Q)uit, [CTRL] Arrows, (S)tore, Enter");
  draw_line_at(s, s.left);
  draw_line_at(s, s.right);
  world_to_pixel(x_min, y_min);
  s.left_limit = params.plot.pixel_x;
  world_to_pixel(x_max, y_min);
  s.right_limit = params.plot.pixel_x;
  const bool mouse = params.plot.has_mouse != 0;
  if (mouse) {
    pc::mouse_set_position((s.left + s.right) / 2, s.bottom);
    // Equal upper and lower rows hold the pointer to the bottom edge, so only its column matters.
    pc::mouse_set_limits(s.left_limit, s.right_limit, s.bottom, s.bottom);
    pc::mouse_show();
  }

  for (;;) {
    uint16_t key = 0;
    if (!mouse) {
      key = k_getkey();
    } else {
      int x = 0, y = 0, buttons = 0;
      if (wait_for_key_or_mouse(&key, &x, &y, &buttons) != MouseInput::kKey) {
        // Plain movement and releases are ignored here; only a press starts the placing of a line.
        if (buttons == 0) continue;
        // A press is followed until the buttons are let go; then it places a line
        // and measures.
        int pressed = buttons;
        for (;;) {
          pc::mouse_read(&x, &y, &buttons);
          // Collects each button seen during the press, since at the release `buttons` is already
          // 0.
          pressed |= buttons;
          if (buttons == 0) break;
          uint16_t typed;
          // A key typed during the press is put back for the main loop to handle.
          if (wait_for_key_or_mouse(&typed, &x, &y, &buttons) == MouseInput::kKey) k_ungetkey(typed);
        }
        // The left button alone moves the left line; button 2, or both together (1 | 2 = 3), moves
        // the right one.
        s.left_active = pressed == 1;
        // A click on or beyond the other line is held one column short of it, which keeps left <
        // right.
        if (s.left_active) move_line(s, s.left, x < s.right ? x : s.right - 1);
        else move_line(s, s.right, x > s.left ? x : s.left + 1);
        measure(s);
        continue;
      }
    }
    if (key == 'Q' || key == 'q') break;
    switch (key) {
      case 'L': case 'l':
        s.left_active = true;
        clear_measurement_line(s);
        // Puts the pointer on the line just selected.
        if (mouse) pc::mouse_set_position(s.left, s.bottom);
        break;
      case 'R': case 'r':
        s.left_active = false;
        clear_measurement_line(s);
        if (mouse) pc::mouse_set_position(s.right, s.bottom);
        break;
      case 'M': case 'm':
        // The lines stay where they are; the next measurement reads the other curve at the same
        // columns.
        toggle_active_memory();
        clear_measurement_line(s);
        break;
      case 'D': case 'd': {
        s.display_mode = (s.display_mode + 1) % 4;
        clear_measurement_line(s);
        char text[8];
        std::snprintf(text, sizeof text, "DM%1d", s.display_mode);
        pc::g_text_colour(colour_of(session.active_memory));
        pc::g_set_text_position(2, 1);
        pc::g_text_output(text);
        break;
      }
      case '4': case key::kLeft: step_left(s, 1); break;
      case '6': case key::kRight: step_right(s, 1); break;
      case key::kCtrlLeft: step_left(s, 10); break;
      case key::kCtrlRight: step_right(s, 10); break;
      case key::kEnter: measure(s); break;
      case 'S': case 's': store(s); break;
      default: break;
    }
  }

  // A second exclusive-or drawing removes the lines from the plot, so it must come before the
  // saved write mode and style are restored.
  draw_line_at(s, s.left);
  draw_line_at(s, s.right);
  pc::g_set_write_mode(saved_write_mode);
  pc::g_set_line_style(saved_style);
  if (mouse) pc::mouse_hide();
}
