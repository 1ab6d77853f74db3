// The colour set-up: the demonstration graph drawn by plot_graph and its
// extension routine, the palette editor, which changes one 6-bit component of one
// entry of params.plot.palette at a time and shows it on the screen at once.
#include "plot/colour_setup.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/system_parameters.h"
#include "pc/graphics.h"
#include "plot/plot_graph.h"
#include "ui/console.h"
#include "ui/keyboard.h"

namespace {

constexpr int kPaletteEntries = 16;

// Loads all 16 entries of the plot state into the display.
void load_palette() {
  uint32_t values[kPaletteEntries];
  for (int i = 0; i < kPaletteEntries; ++i) values[i] = params.plot.palette[i];
  pc::g_remap_all_palette(values);
}

// Starts a new text in the menu text window, at its first line.
void clear_menu_text(const char* text) {
  pc::g_clear(2);
  pc::g_set_text_position(1, 1);
  pc::g_text_output(text);
}

// Reads a decimal integer typed with echo, up to Enter; false when the text
// is not a number or lies beyond the int range.
bool read_integer(int* value) {
  char text[12];
  size_t length = 0;
  for (;;) {
    const uint16_t k = k_getkey();
    if (k == key::kEnter) break;
    if (k == key::kBackspace) {
      if (length == 0) continue;
      --length;
      int row = 0, column = 0;
      pc::g_text_position(&row, &column);
      pc::g_set_text_position(row, column - 1);
      pc::g_text_output(" ");
      pc::g_set_text_position(row, column - 1);
      continue;
    }
    if (k < 0x20 || k > 0x7E || length + 1 >= sizeof text) continue;
    text[length++] = static_cast<char>(k);
    const char echo[2] = {static_cast<char>(k), '\0'};
    pc::g_text_output(echo);
  }
  text[length] = '\0';
  // Read as "%d" reads (blanks, a sign, the leading digits), but a number beyond
  // the int range is no number: it must not wrap around into a valid index.
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

uint32_t step_component(uint32_t value, int component, int step) {
  const int shift = 8 * component;
  const uint32_t part = ((value >> shift) + static_cast<uint32_t>(step)) & 0x3F;
  return (value & ~(0xFFu << shift)) | (part << shift);
}

void colour_setup() {
  reset_plot();
  set_plot_mode(-3, 25);
  default_palette(0);
  set_plot_note("Setup of colors. Select (E)xt from the menu to enter the setup mode.");
  set_plot_routines(colour_demo, nullptr, colour_editor);
  // A display without 25 text rows in its highest mode would leave the user with
  // nothing: the set-up then takes the rows that mode offers.
  if (plot_graph(0.0, 1.0, -1.5, 1.5, 3, 0) == 1) {
    set_plot_mode(-3, -1);
    plot_graph(0.0, 1.0, -1.5, 1.5, 3, 0);
  }
}

void colour_demo() {
  const double pi = 4.0 * std::atan(1.0);
  for (int curve = 0; curve < 3; ++curve) {
    pc::g_drawing_colour(2 + curve);
    bool first = true;
    for (double x = 0.0; x <= 1.0; x += 0.01) {
      const double a = 10.0 * pi * x;
      double y = 0.0;
      switch (curve) {
        case 0: y = std::sin(a); break;
        case 1: y = std::cos(a); break;
        default: y = x == 0.0 ? 1.0 : std::sin(a) / a; break;
      }
      world_to_pixel(x, y);
      const int px = params.plot.pixel_x, py = params.plot.pixel_y;
      if (first)
        pc::g_move_to(px, py);
      else
        pc::g_line_to(px, py);
      first = false;
    }
  }
}

void colour_editor() {
  static const char* const kComponentNames[] = {"RED  ", "GREEN", "BLUE "};
  int index = 0;
  int component = 0;  // 0 red, 1 green, 2 blue
  const int step = 1;
  uint32_t value = params.plot.palette[0];
  for (;;) {
    pc::g_text_colour(1);
    clear_menu_text("Select one of the following keys : (M)ode (I)ndex (C)olor (+) (-) (Q)uit\n");
    pc::g_text_output("Color=");
    pc::g_text_output(kComponentNames[component]);
    char line[64];
    std::snprintf(line, sizeof line, ",  Index=%2d,  Value=%06lX", index,
                  static_cast<unsigned long>(value));
    pc::g_text_output(line);

    const uint16_t k = to_upper_key(k_getkey());
    switch (k) {
      case '+':
      case '-':
        value = step_component(value, component, k == '+' ? step : -step);
        params.plot.palette[index] = value;
        load_palette();
        break;
      case 'C': {
        clear_menu_text("Color : (R)ed, (B)lue, (G)reen = ");
        const uint16_t choice = to_upper_key(k_getkey());
        if (choice == 'R')
          component = 0;
        else if (choice == 'G')
          component = 1;
        else if (choice == 'B')
          component = 2;
        else
          con_print("\a");
        break;
      }
      case 'I': {
        clear_menu_text("Index_value [ 0 - 15 ] = ");
        int typed = 0;
        // Only the 16 entries exist: another number keeps the index it had.
        if (read_integer(&typed) && typed >= 0 && typed < kPaletteEntries) index = typed;
        value = params.plot.palette[index];
        break;
      }
      case 'M': {
        clear_menu_text("Select default mode : (C)olor, (M)onochrome");
        const uint16_t choice = to_upper_key(k_getkey());
        if (choice == 'C' || choice == 'M') {
          default_palette(choice == 'C' ? 0 : 1);
          load_palette();
        }
        break;
      }
      case 'Q': return;
      default: break;
    }
  }
}
