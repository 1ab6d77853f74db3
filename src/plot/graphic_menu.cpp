// The interactive graphic menu on the two bottom text rows of a plot: the
// keyboard cross-hair cursor and its readout, zoom by two corners, the grid,
// refresh, new scales typed in, the hard copy, the extension routine and quit.
// With a mouse (the terminal's, or a key script's) the cursor is the pointer;
// the arrow keys move it too.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "automation/error_box.h"
#include "core/system_parameters.h"
#include "pc/graphics.h"
#include "plot/plot_graph.h"
#include "pc/pc.h"
#include "ui/keyboard.h"

namespace {

std::vector<uint8_t> sprite;  // the captured cross-hair; empty when none was made

void put_sprite(int x, int y) {
  if (!sprite.empty()) pc::g_put_image(x, y, sprite.data(), pc::kWriteXor);
}

void write_at(int row, int column, const char* text) {
  pc::g_set_text_position(row, column);
  pc::g_text_output(text);
}

void draw_world_line(double x1, double y1, double x2, double y2) {
  world_to_pixel(x1, y1);
  pc::g_move_to(params.plot.pixel_x, params.plot.pixel_y);
  world_to_pixel(x2, y2);
  pc::g_line_to(params.plot.pixel_x, params.plot.pixel_y);
}

void draw_grid() {
  const double x_min = params.plot.x_min, x_max = params.plot.x_max;
  const double y_min = params.plot.y_min, y_max = params.plot.y_max;
  pc::g_drawing_colour(1);
  const uint16_t style = pc::g_line_style();
  pc::g_set_line_style(0xAAAA);
  // As on the axes, a step lost in rounding (or infinite) ends the lines.
  const double y_step = (y_max - y_min) / 5;
  for (double y = y_min; y <= y_max; y += y_step) {
    draw_world_line(x_min, y, x_max, y);
    if (y + y_step == y) break;
  }
  const double x_step = (x_max - x_min) / 5;
  for (double x = x_min; x <= x_max; x += x_step) {
    draw_world_line(x, y_min, x, y_max);
    if (x + x_step == x) break;
  }
  pc::g_set_line_style(style);
}

void new_scales() {
  pc::g_set_text_position(2, 1);  // the lower row of the menu's text window
  pc::g_text_colour(1);
  const double entry_x_min = params.plot.entry_window[0], entry_x_max = params.plot.entry_window[1];
  const double entry_y_min = params.plot.entry_window[2];
  double value = params.plot.x_min;
  ask_value(value, entry_x_min, entry_x_max, "X Axis minimum");
  params.plot.x_min = value;
  value = params.plot.x_max;
  ask_value(value, entry_x_min, entry_x_max, "X Axis maximum");
  params.plot.x_max = value;
  value = params.plot.y_min;
  ask_value(value, -1e50, 1e50, "Y Axis minimum");
  params.plot.y_min = value;
  value = params.plot.y_max;
  ask_value(value, entry_y_min, 1e50, "Y Axis maximum");
  params.plot.y_max = value;
  const double x_min = params.plot.x_min, x_max = params.plot.x_max;
  const double y_min = params.plot.y_min, y_max = params.plot.y_max;
  if (y_min >= y_max || x_min >= x_max) restore_entry_window();
}

// The print-screen: a PNG picture of the screen, the first free name of
// "zqhard000.png" to "zqhard999.png" in the working directory. Gives the name
// of a picture that could not be written, else an empty text.
std::string print_screen() {
  if (!pc::g_in_graphics_mode()) return "";  // not in a graphics mode: nothing to print
  char name[32];
  struct stat info;
  for (int number = 0; number < 1000; ++number) {
    std::snprintf(name, sizeof name, "zqhard%03d.png", number);
    if (stat(name, &info) != 0) return pc::save_screen_picture(name) ? "" : name;
  }
  return "";
}

}  // namespace

int probe_mouse() { return pc::mouse_present() ? 1 : 0; }

MouseInput wait_for_key_or_mouse(uint16_t* key, int* x, int* y, int* buttons) {
  // What the last call saw: a read takes the clicks latched since the one
  // before, so it is read only when it is to be reported.
  static int seen_x = -1, seen_y = -1, seen_buttons = 0;
  for (;;) {
    if (k_poll()) {
      *key = k_getkey();
      *x = seen_x, *y = seen_y, *buttons = seen_buttons;
      return MouseInput::kKey;
    }
    pc::mouse_read(x, y, buttons);
    const bool moved = *x != seen_x || *y != seen_y, pressed = *buttons != seen_buttons;
    seen_x = *x, seen_y = *y, seen_buttons = *buttons;
    if (pressed || (*buttons != 0 && moved)) return MouseInput::kButtons;
    if (moved) return MouseInput::kMoved;
    k_wait();
  }
}

void wait_for_buttons_up() {
  for (;;) {
    int x, y, buttons;
    pc::mouse_read(&x, &y, &buttons);
    if (buttons == 0) return;
    uint16_t key;
    if (wait_for_key_or_mouse(&key, &x, &y, &buttons) == MouseInput::kKey) k_ungetkey(key);
  }
}

void prepare_cursor() {
  pc::g_clear(0);
  sprite.clear();
  params.plot.sprite_offset_x = 0;
  params.plot.sprite_offset_y = 0;
  if (params.plot.has_mouse) return;  // the pointer is the cursor: no image
  const PlotDisplay display = plot_display();
  int w = display.width / 40, h = display.height / 30;
  if (w % 2 == 0) ++w;
  if (h % 2 == 0) ++h;
  const int cx = w / 2, cy = h / 2;
  pc::g_drawing_colour(1);
  pc::g_move_to(cx, 0);
  pc::g_line_to(cx, h);
  pc::g_move_to(0, cy);
  pc::g_line_to(w, cy);
  sprite.resize(pc::g_image_size(0, 0, w, h));
  pc::g_capture_image(0, 0, w, h, sprite.data());
  pc::g_clear(0);
  params.plot.sprite_offset_x = static_cast<int16_t>(cx);
  params.plot.sprite_offset_y = static_cast<int16_t>(cy);
}

void release_cursor() {
  sprite.clear();
  sprite.shrink_to_fit();
}

// The readout of the hot spot, as Enter writes it; shown after every step too,
// so that a step of one pixel is seen wherever the display is coarse. In corner
// mode it goes right of the instruction on the upper row.
void show_readout(int mode, int hot_x, int hot_y) {
  if (pixel_to_world(hot_x, hot_y) != 0) return;
  const double cursor_x = params.plot.cursor_x, cursor_y = params.plot.cursor_y;
  char line[80];
  if (mode == 0) {
    std::snprintf(line, sizeof line, "Cursor X = %10.3lf,  Cursor Y = %10.3lf", cursor_x, cursor_y);
    write_at(2, 1, line);
  } else {
    std::snprintf(line, sizeof line, "X = %10.3lf  Y = %10.3lf", cursor_x, cursor_y);
    write_at(1, 41, line);
  }
}

namespace {

// The moves of the arrow keys (and the shifted keypad's digits), for the
// keyboard cross-hair and the mouse pointer alike; false for other keys.
bool arrow_step(uint16_t key, int* dx, int* dy) {
  *dx = *dy = 0;
  switch (key) {
    case key::kLeft: *dx = -1; break;
    case key::kRight: *dx = 1; break;
    case key::kUp: *dy = -1; break;
    case key::kDown: *dy = 1; break;
    case '4': case key::kCtrlLeft: *dx = -15; break;
    case '6': case key::kCtrlRight: *dx = 15; break;
    case '8': case key::kCtrlUp: *dy = -15; break;
    case '2': case key::kCtrlDown: *dy = 15; break;
    default: return false;
  }
  return true;
}

// Accepting a position: the hot spot mapped back; 1 when it is off the screen,
// 0 in corner mode with cursor X and Y held inside the window, 2 in readout
// mode after the readout is written.
int accept(int mode, int hot_x, int hot_y) {
  params.plot.hot_spot_x = static_cast<int16_t>(hot_x);
  params.plot.hot_spot_y = static_cast<int16_t>(hot_y);
  if (pixel_to_world(hot_x, hot_y) != 0) return 1;
  const double cursor_x = params.plot.cursor_x, cursor_y = params.plot.cursor_y;
  if (mode == 1) {
    const double x_min = params.plot.x_min, x_max = params.plot.x_max;
    const double y_min = params.plot.y_min, y_max = params.plot.y_max;
    params.plot.cursor_x = cursor_x < x_min ? x_min : (cursor_x > x_max ? x_max : cursor_x);
    params.plot.cursor_y = cursor_y < y_min ? y_min : (cursor_y > y_max ? y_max : cursor_y);
    return 0;
  }
  char line[80];
  std::snprintf(line, sizeof line, "Cursor X = %10.3lf,  Cursor Y = %10.3lf", cursor_x, cursor_y);
  write_at(2, 1, line);
  return 2;
}

int track_keyboard_cursor(int mode) {
  const PlotDisplay display = plot_display();
  int x = display.width / 2, y = display.height / 2;
  if (mode == 0) {
    pc::g_clear(2);
    write_at(1, 1, "Move cursor using [ Arrows, or <SHIFT> Arrows ], then <RETURN>, or (Q)uit\n");
  }
  put_sprite(x, y);
  pc::g_set_marker(x + params.plot.sprite_offset_x, y + params.plot.sprite_offset_y);
  for (;;) {
    const uint16_t key = k_getkey();
    if (key == key::kEnter) {
      const int result = accept(mode, x + params.plot.sprite_offset_x, y + params.plot.sprite_offset_y);
      if (result == 2) continue;
      pc::g_hide_marker();
      return result;
    }
    if ((key == 'Q' || key == 'q') && mode == 0) {
      put_sprite(x, y);
      pc::g_hide_marker();
      return 1;
    }
    int dx, dy;
    arrow_step(key, &dx, &dy);
    const int old_x = x, old_y = y;
    x += dx;
    y += dy;
    put_sprite(old_x, old_y);
    put_sprite(x, y);
    pc::g_set_marker(x + params.plot.sprite_offset_x, y + params.plot.sprite_offset_y);
    if (x != old_x || y != old_y) show_readout(mode, x + params.plot.sprite_offset_x, y + params.plot.sprite_offset_y);
  }
}

// The mouse pointer, held to the plot rectangle; the arrows and Enter work as
// with the keyboard cursor.
int track_mouse_cursor(int mode) {
  const PlotDisplay display = plot_display();
  int x = display.width / 2, y = display.height / 2;
  if (mode == 0) {
    pc::g_clear(2);
    write_at(1, 1, "Use the mouse, then <LeftButton>, or <RightButton> to Quit\n");
  }
  world_to_pixel(params.plot.x_min, params.plot.y_max);
  const int left = params.plot.pixel_x, top = params.plot.pixel_y;
  world_to_pixel(params.plot.x_max, params.plot.y_min);
  pc::mouse_set_limits(left, params.plot.pixel_x, top, params.plot.pixel_y);
  pc::mouse_set_position(x, y);
  pc::mouse_show();
  for (;;) {
    uint16_t key = 0;
    int buttons = 0;
    const MouseInput input = wait_for_key_or_mouse(&key, &x, &y, &buttons);
    bool accepted = false;
    if (input == MouseInput::kKey) {
      if ((key == 'Q' || key == 'q') && mode == 0) {
        pc::mouse_hide();
        return 1;
      }
      int dx, dy;
      if (arrow_step(key, &dx, &dy)) {
        pc::mouse_set_position(x + dx, y + dy);
        pc::mouse_read(&x, &y, nullptr);
        show_readout(mode, x + params.plot.sprite_offset_x, y + params.plot.sprite_offset_y);
        continue;
      }
      accepted = key == key::kEnter;
    } else if (input == MouseInput::kButtons) {
      if (buttons == 0) {
        // A release; the pointer may have moved with it (a quick click comes
        // with the pointer's placing here): shown as any move is.
        show_readout(mode, x + params.plot.sprite_offset_x, y + params.plot.sprite_offset_y);
        continue;
      }
      if (buttons == 2 && mode == 0) {
        pc::mouse_hide();
        return 1;
      }
      accepted = true;  // holding the left button refreshes the readout as it moves
    } else {
      show_readout(mode, x + params.plot.sprite_offset_x, y + params.plot.sprite_offset_y);
      continue;
    }
    if (!accepted) continue;
    const int result = accept(mode, x + params.plot.sprite_offset_x, y + params.plot.sprite_offset_y);
    if (result == 2) continue;
    if (result == 0) pc::mouse_hide();
    return result;
  }
}

}  // namespace

int track_cursor(int mode) {
  return params.plot.has_mouse ? track_mouse_cursor(mode) : track_keyboard_cursor(mode);
}

int zoom_window() {
  const bool mouse = params.plot.has_mouse != 0;
  const char* const hint = mouse ? "Move the mouse ,then <LeftButton> or <RightButton>"
                                 : "To do this use [Arrows or <SHIFT> Arrows ], then <Return>";
  pc::g_clear(2);
  write_at(1, 1, "Place cursor to the lower left corner.\n");
  pc::g_text_output(hint);
  if (track_cursor(1) == 1) return 1;
  if (mouse) {
    // The first corner marked with a cross, then the buttons let go.
    const int x = params.plot.hot_spot_x, y = params.plot.hot_spot_y;
    pc::g_move_to(x - 8, y);
    pc::g_line_to(x + 8, y);
    pc::g_move_to(x, y - 8);
    pc::g_line_to(x, y + 8);
    wait_for_buttons_up();
  }
  params.plot.x_min = params.plot.cursor_x;
  params.plot.y_min = params.plot.cursor_y;
  pc::g_clear(2);
  write_at(1, 1, "Place cursor to the upper right corner.\n");
  pc::g_text_output(hint);
  if (track_cursor(1) == 1) return 1;
  params.plot.x_max = params.plot.cursor_x;
  params.plot.y_max = params.plot.cursor_y;
  return 0;
}

void hard_copy() {
  pc::g_clear(2);
  pc::g_remap_palette(0, 0);
  for (int i = 1; i < 16; ++i) pc::g_remap_palette(i, 0x3F3F3F);
  const std::string failed = print_screen();
  for (int i = 0; i < 16; ++i) pc::g_remap_palette(i, params.plot.palette[i]);
  // Told over the graph in its own colours; the graph goes on after it.
  if (!failed.empty()) {
    char line[64];
    std::snprintf(line, sizeof line, "I/O Error with file '%s' !", failed.c_str());
    report_error(26, line);
  }
}

void read_line(char* buffer, int max_length) {
  int length = 0;
  for (;;) {
    const uint16_t key = k_getkey();
    if (key == key::kEnter) break;
    if (key == key::kBackspace) {
      if (length > 0) {
        --length;
        // "\b \b": one column back, a blank, and back again.
        int row, column;
        pc::g_text_position(&row, &column);
        if (column > 1) --column;
        pc::g_set_text_position(row, column);
        pc::g_text_output(" ");
        pc::g_set_text_position(row, column);
      }
      continue;
    }
    const char ch = static_cast<char>(key & 0xFF);
    if (ch == 0) continue;  // an extended key has no character to store
    buffer[length++] = ch;
    const char echo[2] = {ch, 0};
    pc::g_text_output(echo);
    if (length == 1) {
      int row, column;
      pc::g_text_position(&row, &column);
      pc::g_text_output("                             ");
      pc::g_set_text_position(row, column);
    }
    if (length == max_length) break;
  }
  buffer[length] = 0;
}

int ask_value(double& value, double lower, double upper, const char* name) {
  if (value < lower) value = lower;
  if (value > upper) value = upper;
  char text[96];
  std::snprintf(text, sizeof text, "\n%s [ %g,%g ] =", name, lower, upper);
  pc::g_text_output(text);
  int row, column;
  pc::g_text_position(&row, &column);
  for (;;) {
    pc::g_set_text_position(row, 50);
    pc::g_text_output("                              ");
    pc::g_set_text_position(row, 50);
    std::snprintf(text, sizeof text, "%g", value);
    pc::g_text_output(text);
    pc::g_set_text_position(row, 50);
    char line[21];
    read_line(line, 20);
    if (line[0] == 0) return 1;
    if (line[0] == '/') return -1;
    const double typed = std::atof(line);
    if (typed >= lower && typed <= upper) {
      value = typed;
      return 1;
    }
  }
}

int graphic_menu(int16_t printer) {
  const PlotDisplay display = plot_display();
  for (;;) {
    world_to_pixel(params.plot.x_min, params.plot.y_max);
    const int left = params.plot.pixel_x, top = params.plot.pixel_y;
    world_to_pixel(params.plot.x_max, params.plot.y_min);
    const int right = params.plot.pixel_x, bottom = params.plot.pixel_y;
    pc::g_clip_region(left - 16, top - 16, right + 16, bottom + 16);
    pc::g_text_window(display.rows - 1, 1, display.rows, display.columns);
    pc::g_clear(2);

    char line[80];
    std::snprintf(line, sizeof line, "%s%s%s", "(H)ardcopy, (C)ursor, (Z)oom, (G)rid, (R)efresh, new_(S)cales,",
                  " (E)xt.,", " (Q)uit.");
    pc::g_drawing_colour(1);
    pc::g_text_colour(1);
    write_at(1, 1, "Select interactive graphic menu :\n");
    pc::g_text_output(line);

    switch (to_upper_key(k_getkey())) {
      case 'C':
        track_cursor(0);
        break;
      case 'Z':
        if (zoom_window() == 1) restore_entry_window();
        return 'Z';
      case 'G':
        draw_grid();
        break;
      case 'R':
        restore_entry_window();
        return 'R';
      case 'S':
        new_scales();
        return 'S';
      case 'H':
        if (printer != 0) hard_copy();
        break;
      case 'E':
        if (plot_extension() != nullptr) plot_extension()();
        break;
      case 'Q':
        return 'Q';
      default:
        break;
    }
  }
}
