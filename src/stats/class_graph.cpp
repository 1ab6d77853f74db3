// The graphical study of the class analysis: the histogram bars of the observed
// counts (curve 0) and the polyline of the fitted normal law (curve 1) of the
// last analysis, drawn by plot_graph, with its title line.
#include "stats/class_graph.h"

#include <algorithm>

#include "core/session.h"
#include "core/system_parameters.h"
#include "pc/graphics.h"
#include "plot/curves.h"
#include "plot/plot_graph.h"
#include "stats/class_analysis.h"

namespace {

int class_count() { return std::clamp(class_study.class_count, 0, kMaxPoints); }

}  // namespace

void draw_class_graph() {
  const int count = class_count();
  pc::g_drawing_colour(2);
  for (int k = 0; k < count; ++k) {
    const double x = class_value(class_study, k);
    world_to_pixel(x, curves[0][k]);
    pc::g_move_to(params.plot.pixel_x, params.plot.pixel_y);
    world_to_pixel(x, 0.0);
    pc::g_line_to(params.plot.pixel_x, params.plot.pixel_y);
  }
  pc::g_drawing_colour(3);
  for (int k = 0; k < count; ++k) {
    world_to_pixel(class_value(class_study, k), curves[1][k]);
    if (k == 0)
      pc::g_move_to(params.plot.pixel_x, params.plot.pixel_y);
    else
      pc::g_line_to(params.plot.pixel_x, params.plot.pixel_y);
  }
}

void draw_class_title() {
  pc::g_text_colour(1);
  pc::g_drawing_colour(1);
  put_text(1, 1, "ZQ  Signal amplitude distribution analysis.");
}

int class_graph() {
  const int count = class_count();
  double y_max = 0.0;
  for (int k = 0; k < count; ++k) y_max = std::max({y_max, curves[0][k], curves[1][k]});
  reset_plot();
  set_plot_mode(params.screen_mode, params.text_rows);
  set_plot_routines(draw_class_graph, draw_class_title, nullptr);
  return plot_graph(class_study.lower, class_study.upper, 0.0, y_max,
                    static_cast<int16_t>(session.no_mouse), params.printer_type);
}

void install_class_graph() { class_graph_hook = class_graph; }
