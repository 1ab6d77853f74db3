// The base of the plot tests: a headless PC with fresh state, and a hot key (F10)
// that takes a snapshot of the graphics screen (raster, text layer, palette and
// plot state) wherever the plot code is waiting for a key.
#pragma once

#include <string>
#include <vector>

#include "core/system_parameters.h"
#include "pc/graphics.h"
#include "plot/plot_graph.h"
#include "support/headless_test.h"
#include "ui/keyboard.h"

struct PlotSnapshot {
  std::vector<uint8_t> pixels;
  std::vector<pc::Cell> layer;
  int width = 0, height = 0, columns = 0, rows = 0;
  uint32_t palette[16] = {};
  PlotState plot = {};

  uint8_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // One text-layer row (1-based), cells without text as blanks.
  std::string row(int r) const {
    std::string text;
    for (int c = 0; c < columns; ++c) {
      const uint8_t ch = layer[static_cast<size_t>(r - 1) * columns + c].ch;
      text += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    return text;
  }
  uint8_t attr(int r, int c) const { return layer[static_cast<size_t>(r - 1) * columns + (c - 1)].attr; }
};

inline std::vector<PlotSnapshot> plot_snapshots;

class PlotTest : public HeadlessTest {
 protected:
  // "<F10>" in a key script takes a snapshot.
  void start_plot(const std::string& keys, int16_t mode = 18, int16_t rows = 30) {
    start(keys);
    plot_snapshots.clear();
    k_activate(key::kF10, take_snapshot, kNoWindow);
    reset_plot();
    set_plot_mode(mode, rows);
  }
  static void take_snapshot(uint16_t) {
    PlotSnapshot s;
    const pc::GraphicsConfig config = pc::g_config();
    s.width = config.width, s.height = config.height, s.columns = config.text_columns, s.rows = config.text_rows;
    s.pixels.assign(pc::g_pixels(), pc::g_pixels() + static_cast<size_t>(s.width) * s.height);
    s.layer.assign(pc::g_text_layer(), pc::g_text_layer() + static_cast<size_t>(s.columns) * s.rows);
    for (int i = 0; i < 16; ++i) s.palette[i] = pc::g_palette(i);
    s.plot = params.plot;
    plot_snapshots.push_back(s);
  }
};

// The mapping of a window onto a W x H screen, computed from the layout rule:
// x_min at 0.2/1.3 of the width, x_max at 1.2/1.3, y_max at 0.09/1.3 of the
// height, y_min at 0.99/1.3.
struct ExpectedMapping {
  double xs, xo, ys, yo;
  ExpectedMapping(double x_min, double x_max, double y_min, double y_max, int w, int h) {
    xs = (w / 1.3) / (x_max - x_min);
    xo = (0.2 * w / 1.3) - xs * x_min;
    ys = -(0.9 * h / 1.3) / (y_max - y_min);
    yo = (0.09 * h / 1.3) - ys * y_max;
  }
  int px(double x) const { return static_cast<int>(xs * x + xo); }
  int py(double y) const { return static_cast<int>(ys * y + yo); }
  double wx(int x) const { return (x - xo) / xs; }
  double wy(int y) const { return (y - yo) / ys; }
};
