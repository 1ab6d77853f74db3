// The memory plots: setup dialog, scale conversion into curves, value range
// search and proposed scales, scales dialog, and the drawing and title routines
// that plot_graph runs for a memory plot.
#include "plot/memory_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "automation/error_box.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "pc/graphics.h"
#include "plot/cursor_measurements.h"
#include "plot/curves.h"
#include "plot/plot_graph.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

// A stored value other than 1 counts as memory 0, so the result is a valid index and 1 minus it is
// the other memory.
int active_index() { return session.active_memory == 1 ? 1 : 0; }

// Takes the count from the descriptor but holds it to 0..kMaxPoints, so loops that run below it
// stay inside the curve arrays even when the descriptor holds a wild number.
int points_of(int memory_index) {
  const int n = memory(memory_index).descriptor.nb_points;
  return std::clamp(n, 0, kMaxPoints);
}

// ---- Setup dialog -------------------------------------------------------

constexpr int kScaleField = 0, kPattern1Field = 1, kPattern2Field = 2, kFirstField = 3,
              kLastField = 4;

// The First point value the Last point field is compared with: the one shown
// when the dialog opens, then each First point value the field accepted.
int first_point_entered = 0;

// The empty test must come first: strchr also finds the terminating zero of the accepted list, so
// an empty field would otherwise pass as a match.
bool one_of(FieldHandle f, const char* accepted) {
  char text[4] = "";
  f_getstring(f, text, sizeof text);
  return text[0] != '\0' && std::strchr(accepted, text[0]) != nullptr;
}

int check_setup_field(FieldHandle f, int key) {
  // Esc is let through whatever the field holds, so a half-typed value does not hold the user in
  // the field.
  if (key == key::kEsc) return kValidateAccept;
  const int points = params.current_nb_points;
  bool ok = false;
  // The case numbers follow the order in which setup_graph creates the fields; a field added or
  // moved there needs the constants changed too.
  switch (field_index(f)) {
    case kScaleField: ok = one_of(f, "DIMPR"); break;
    case kPattern1Field: ok = one_of(f, "DHL"); break;
    case kPattern2Field: ok = one_of(f, "-DHL"); break;
    case kFirstField: {
      const int v = f_getint(f);
      // Stops at points - 2 so that at least one later point is left for Last point: with 256
      // points, First may be 0..254 and Last 1..255.
      ok = v >= 0 && v <= points - 2;
      if (ok) first_point_entered = v;
      break;
    }
    case kLastField: {
      const int v = f_getint(f);
      // Strictly greater, because a plot needs two points: after First point 100 the lowest
      // accepted value is 101.
      ok = v >= 1 && v <= points - 1 && v > first_point_entered;
      break;
    }
    default: break;
  }
  return ok ? kValidateAccept : kValidateRefuse;
}

FieldHandle add_setup_field(WindowHandle w, int row, const char* prompt, const char* template_text,
                            int character_class, const char* picture) {
  FieldHandle f = create_field(prompt, template_text);
  if (f == kNoField) return kNoField;
  f_range(f, character_class);
  if (picture != nullptr) f_picture(f, picture);
  f_append(w, 1, row, f);
  f_validate(f, check_setup_field, 0);
  return f;
}

void set_letter(FieldHandle f, char c) {
  const char text[2] = {c, '\0'};
  f_setbuffer(f, text);
}

// An emptied field gives back the previous letter, so the settings never receive a zero character
// from here.
char get_letter(FieldHandle f, char previous) {
  char text[4] = "";
  f_getstring(f, text, sizeof text);
  return text[0] != '\0' ? text[0] : previous;
}

// ---- Scales dialog ------------------------------------------------------

FieldHandle add_scale_field(WindowHandle w, int row, const char* prompt, const char* template_text) {
  FieldHandle f = create_field(prompt, template_text);
  if (f == kNoField) return kNoField;
  f_range(f, kClassDigits);
  f_append(w, 18, row, f);
  return f;
}

// Shows the values found and the proposed Y scale; the user may change the Y
// bounds. Returns false when the window could not be opened.
bool scales_dialog(double x_lo, double x_hi, double min, double max, double* y_lo, double* y_hi) {
  WindowHandle w = w_open(17, 9, 43, 7);
  if (w == kNoWindow) return false;
  w_umessage(w, " Scales values for next plot ");
  // The found values are printed one per row below the heading, so that they stand beside the
  // fields appended at rows 2 to 5; the two layouts must be changed together.
  w_poscurs(w, 0, 1);
  w_print(w, "Found :                    Proposed :\n");
  w_printf(w, "     %6.1lf\n", x_lo);
  w_printf(w, "     %6.1lf\n", x_hi);
  w_printf(w, "%14.4lf\n", min);
  w_printf(w, "%14.4lf", max);
  // The proposals start from the range found and are moved outward, so the extreme points do not
  // lie on the frame.
  double lo = min, hi = max;
  propose_scale(lo, '-');
  propose_scale(hi, '+');
  FieldHandle fx_lo = add_scale_field(w, 2, "X Min    ", "    _____._   ");
  FieldHandle fx_hi = add_scale_field(w, 3, "X Max    ", "    _____._   ");
  FieldHandle fy_lo = add_scale_field(w, 4, "Y Min    ", "_________.____");
  FieldHandle fy_hi = add_scale_field(w, 5, "Y Max    ", "_________.____");
  if (fx_lo == kNoField || fx_hi == kNoField || fy_lo == kNoField || fy_hi == kNoField) {
    w_close(w);
    return false;
  }
  f_setfloat(fx_lo, x_lo, kEnable, kDisable);
  f_setfloat(fx_hi, x_hi, kEnable, kDisable);
  f_setfloat(fy_lo, lo, kEnable, kEnable);
  f_setfloat(fy_hi, hi, kEnable, kEnable);
  // The X bounds are only shown: the caller keeps its own x_lo and x_hi, which come from the first
  // and last point settings, and nothing is read back from these two fields.
  f_protect(fx_lo, kEnable);
  f_protect(fx_hi, kEnable);
  f_batch(w, kNoField);
  *y_lo = f_getfloat(fy_lo);
  *y_hi = f_getfloat(fy_hi);
  w_close(w);
  // True says only that the dialog was shown. The Y fields have no check attached, so
  // plot_memories tests the order of the bounds afterwards.
  return true;
}

// ---- Drawing ------------------------------------------------------------

// Draws one curve over points first..last in its pattern.
void draw_curve(const double* curve, char pattern, int first, int last) {
  // The point number itself is the X coordinate, and the last point is included.
  for (int i = first; i <= last; ++i) {
    world_to_pixel(i, curve[i]);
    // Copied at once, because world_to_pixel leaves its result in params.plot and the histogram
    // case calls it a second time.
    const int x = params.plot.pixel_x, y = params.plot.pixel_y;
    switch (pattern) {
      case 'D': pc::g_set_pixel(x, y); break;
      case 'L':
        // The first point only places the pen; each later one draws from where the previous line
        // ended.
        if (i == first)
          pc::g_move_to(x, y);
        else
          pc::g_line_to(x, y);
        break;
      // A vertical bar from the value down to the lower edge of the current window. The edge is
      // read from params.plot for each bar, so the bars still reach the bottom after a zoom or new
      // scales.
      case 'H': {
        pc::g_move_to(x, y);
        const double bottom = params.plot.y_min;
        world_to_pixel(i, bottom);
        pc::g_line_to(params.plot.pixel_x, params.plot.pixel_y);
        break;
      }
      default: break;
    }
  }
}

// The description of a memory as a string that surely ends.
void description_of(int memory_index, char* out, size_t size) {
  const MemoryDescriptor& d = memory(memory_index).descriptor;
  // The precision limits the read to the descriptor's array, so a description that fills it
  // without a terminating zero is not read past its end; a long one is cut to the output size.
  std::snprintf(out, size, "%.*s", static_cast<int>(sizeof d.description), d.description);
}

void report_cancelled(int number, const char* line) { report_error(number, line, "Execution cancelled !"); }

}  // namespace

// ---- Public operations ----------------------------------------------------

void setup_graph() {
  // The settings are written only after the dialog has run, so both early returns leave them as
  // they were.
  WindowHandle w = w_open(10, 5, 52, 7);
  if (w == kNoWindow) return;
  w_umessage(w, " Setup Graphical Mode ");
  FieldHandle scale = add_setup_field(w, 1, "Scale [ Real, Imaginary, Modulus, Phase, dB ]  ", "_",
                                      kClassLetters, "&");
  FieldHandle pattern1 = add_setup_field(w, 2, "Patern1 [ Dot, Line, Histogram ]               ",
                                         "_", kClassLetters, "&");
  FieldHandle pattern2 = add_setup_field(w, 3, "Patern2 [ Dot, Line, Histogram, - ]            ",
                                         "_", kClassLetters | kClassSigns, "u");
  // The ranges in the two prompts are fixed text for 1024 points; check_setup_field applies the
  // real limits from params.current_nb_points.
  FieldHandle first = add_setup_field(w, 4, "First point [ 0 - 1022 ]                    ", "____",
                                      kClassDigits, nullptr);
  FieldHandle last = add_setup_field(w, 5, "Last  point [ 1 - 1023 ]                    ", "____",
                                     kClassDigits, nullptr);
  if (scale == kNoField || pattern1 == kNoField || pattern2 == kNoField || first == kNoField ||
      last == kNoField) {
    w_close(w);
    return;
  }
  set_letter(scale, params.plot_scale);
  set_letter(pattern1, params.pattern1);
  set_letter(pattern2, params.pattern2);
  f_setint(first, params.first_point, kEnable, kDisable, 0);
  f_setint(last, params.last_point, kEnable, kDisable, 0);
  // Set before the dialog runs, so that a user who edits only Last point is checked against the
  // stored first point.
  first_point_entered = params.first_point;
  f_batch(w, kNoField);
  params.plot_scale = get_letter(scale, params.plot_scale);
  params.pattern1 = get_letter(pattern1, params.pattern1);
  params.pattern2 = get_letter(pattern2, params.pattern2);
  params.first_point = static_cast<int16_t>(f_getint(first));
  params.last_point = static_cast<int16_t>(f_getint(last));
  w_close(w);
}

// The arctangent alone covers -90..90, so the left half plane is moved by 180: 1-1i gives -45,
// -1+1i gives 135 and -1-1i gives 225.
double phase_degrees(double re, double im) {
  const double pi = 4.0 * std::atan(1.0);
  double value = 0.0;
  // -90..270: the negative imaginary axis lies at 270, between the third
  // quadrant (180..270) and the fourth (-90..0), continuing the third.
  if (re == 0.0) value = im < 0.0 ? 270.0 : 90.0;
  // Must follow the test of the real part: 0+0i is first given 90 and ends here at 0. A negative
  // real number also passes through 0 and becomes 180 below.
  if (im == 0.0) value = 0.0;
  // Both parts tested one by one: their product can underflow to 0.
  if (re != 0.0 && im != 0.0) value = std::atan(im / re) * 180.0 / pi;
  if (re < 0.0) value += 180.0;
  return value;
}

// Converts one memory into one curve in the scale of params.plot_scale. Points beyond the memory's
// count keep what an earlier plot or statistics run left there. The result is the descriptor's own
// count, not the clamped one used by the loop.
int convert_points(int curve, int memory_index) {
  const int c = curve == 1 ? 1 : 0;
  const int source = memory_index == 1 ? 1 : 0;
  const SignalMemory m = memory(source);
  const int n = points_of(source);
  const char scale = params.plot_scale;
  double* out = curves[c];
  for (int i = 0; i < n; ++i) {
    const double re = m.re[i], im = m.im[i];
    switch (scale) {
      case 'R': out[i] = re; break;
      case 'I': out[i] = im; break;
      case 'M': out[i] = std::hypot(re, im); break;
      case 'D': {
        const double modulus = std::hypot(re, im);
        // A modulus of 10 gives 20 dB and 0.001 gives -60. Zero gets -500 because its logarithm is
        // minus infinity, which would become the minimum and make plot_memories refuse the whole
        // plot.
        out[i] = modulus > 0.0 ? std::log10(modulus) * 20.0 : -500.0;
        break;
      }
      case 'P': out[i] = phase_degrees(re, im); break;
      default: break;
    }
  }
  return m.descriptor.nb_points;
}

// Rounds to three significant digits and moves one unit down for '-' or up for '+'. For 1.234 the
// unit is 0.01 and q is 123, giving 1.22 or 1.24; for -1.234 they are -1.24 and -1.22.
void propose_scale(double& value, char direction) {
  const double v = value;
  // Zero has no logarithm and stays 0 as a bound; infinite and NaN values pass unchanged and are
  // caught by the caller's finite test.
  if (v == 0.0 || !std::isfinite(v)) return;
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 2.0);
  // Works on the absolute value, so for a negative number the step below has the opposite sign:
  // going down means a larger q.
  double q = std::floor(std::fabs(v) / unit);
  if (direction == '+')
    q += v > 0.0 ? 1.0 : -1.0;
  else
    q += v > 0.0 ? -1.0 : 1.0;
  value = v < 0.0 ? -(unit * q) : unit * q;
}

void plot_memories(int show_dialog) {
  const int a = active_index();
  const int o = 1 - a;
  // A mismatch is stored in params.pattern2, not just noted here, because draw_curves and
  // draw_title read it from there. The second curve therefore stays off for later plots until it
  // is set up again.
  if (params.pattern2 != '-') {
    const MemoryDescriptor& da = memory(a).descriptor;
    const MemoryDescriptor& dother = memory(o).descriptor;
    if (da.nb_points != dother.nb_points) {
      report_error(30, "Sizes not compatible !", "Patern 2 cancelled !");
      params.pattern2 = '-';
    }
    if (da.domain != dother.domain) {
      report_error(30, "Spectrum's domains not compatible !", "Patern 2 cancelled !");
      params.pattern2 = '-';
    }
  }
  const int n = points_of(a);
  // Taken after the checks above, which may just have switched the second curve off.
  const bool two_curves = params.pattern2 != '-';

  con_print("\nConverting datapoints ! Please wait ....");
  // The active memory always goes to curve 0, whichever memory it is; the colours and title lines
  // rely on this.
  convert_points(0, a);
  if (two_curves) convert_points(1, o);

  // A negative first point, possible only in a damaged settings file, is taken
  // as 0 as well: no index below the arrays.
  if (params.first_point > n || params.first_point < 0) params.first_point = 0;
  // A last point of 1023 becomes 511 for a memory of 512 points. With no points it becomes -1 at
  // most, and the test below stops the plot. The corrected values go back into params because
  // draw_curves reads them there.
  if (params.last_point >= n) params.last_point = static_cast<int16_t>(n - 1);
  const int first = params.first_point, last = params.last_point;
  if (first >= last) {
    report_cancelled(31, "First_point == Last_point !");
    return;
  }

  con_print("\nSearching for scales! Please wait ...\n");
  // Both curves share one range, so they can be compared on the same Y axis. A NaN fails both
  // comparisons and is skipped; if nothing else is found, min stays above max and the plot is
  // cancelled.
  double min = 1e50, max = -1e50;
  for (int i = first; i <= last; ++i) {
    for (int c = 0; c < (two_curves ? 2 : 1); ++c) {
      const double v = curves[c][i];
      if (v < min) min = v;
      if (v > max) max = v;
    }
  }
  // Also stops a constant curve, whose equal minimum and maximum leave no height to scale.
  if (min >= max) {
    report_cancelled(32, "Minimum >= Maximum !");
    return;
  }

  const double x_lo = first, x_hi = last;
  double y_lo = min, y_hi = max;
  if (show_dialog) {
    if (!scales_dialog(x_lo, x_hi, min, max, &y_lo, &y_hi)) return;
  } else {
    // The same proposals the dialog opens with, taken without asking.
    propose_scale(y_lo, '-');
    propose_scale(y_hi, '+');
  }
  // Written so that a bound that is not a number (or is infinite) is refused too.
  if (!(y_lo < y_hi) || !std::isfinite(y_lo) || !std::isfinite(y_hi)) {
    report_cancelled(32, "Minimum >= Maximum !");
    return;
  }

  reset_plot();
  set_plot_mode(params.screen_mode, params.text_rows);
  // The routines are registered before plot_graph, which runs them; the third is the one the
  // graphic menu starts with E.
  set_plot_routines(draw_curves, draw_title, cursor_screen);
  const int result = plot_graph(x_lo, x_hi, y_lo, y_hi, static_cast<int16_t>(session.no_mouse),
                                params.printer_type);
  if (result != 0) {
    char line[64];
    std::snprintf(line, sizeof line, "Error code #%1d occured into 'plot_graph'", result);
    report_error(7, line);
  }
}

void plot_with_dialog() { plot_memories(1); }
void plot_autoplot() { plot_memories(0); }

// Takes no arguments, so the range and patterns come from params and the values from curves, as
// plot_memories left them.
void draw_curves() {
  // Held inside the arrays whatever a settings file held.
  const int first_point = params.first_point, last_point = params.last_point;
  const int first = std::max(first_point, 0);
  const int last = std::min(last_point, kMaxPoints - 1);
  pc::g_drawing_colour(2);
  draw_curve(curves[0], params.pattern1, first, last);
  pc::g_drawing_colour(3);
  if (params.pattern2 != '-') draw_curve(curves[1], params.pattern2, first, last);
}

// The descriptions serve as the legend: each is written in the colour draw_curves uses for its
// curve, 2 for the active memory and 3 for the other.
void draw_title() {
  const int a = active_index();
  char text[64];
  pc::g_text_colour(1);
  pc::g_drawing_colour(1);
  std::snprintf(text, sizeof text, "ZQ Y_scale : %c ", params.plot_scale);
  put_text(1, 1, text);
  pc::g_text_colour(2);
  pc::g_drawing_colour(2);
  description_of(a, text, sizeof text);
  put_text(-1, 0, text);
  if (params.pattern2 != '-') {
    pc::g_text_colour(3);
    pc::g_drawing_colour(3);
    char description[32];
    description_of(1 - a, description, sizeof description);
    std::snprintf(text, sizeof text, "  %s", description);
    put_text(-1, 0, text);
  }
  // Back to colour 1, so that what is drawn next does not take a curve's colour.
  pc::g_text_colour(1);
  pc::g_drawing_colour(1);
}
