// Class analysis: the counting and the fit (study_classes), and the operation
// with its " Class Analysis " dialog, screen texts and discriminator output.
#include "stats/class_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "automation/error_box.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "plot/curves.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

ClassStudy class_study;
int (*class_graph_hook)() = nullptr;

double class_value(const ClassStudy& study, int k) { return (k - study.offset) / study.scale; }

namespace {

// True when every value the histogram moments see is the same: the counted
// classes' values and, for the points rejected, 0. Their variance is then 0
// exactly, whatever rounding the moment sums carry.
bool single_value(const ClassStudy& s, const double* observed) {
  bool have = s.used < s.points;
  double value = 0.0;
  for (int k = 0; k < s.class_count; ++k) {
    if (observed[k] == 0.0) continue;
    double x = class_value(s, k);
    if (have && x != value) return false;
    have = true;
    value = x;
  }
  return true;
}

void fit_normal_law(ClassStudy& s, const double* observed, double* expected) {
  const double c = std::sqrt(8.0 * std::atan(1.0));
  double total = 0.0;
  for (int k = 0; k < s.class_count; ++k) {
    double z = (class_value(s, k) - s.mean) / s.sigma;
    expected[k] = std::exp(-0.5 * z * z) / c / s.sigma;
    total += expected[k];
  }
  if (!(total > 0.0) || !std::isfinite(total)) {
    std::fill(expected, expected + s.class_count, 0.0);
    return;
  }
  double factor = s.used / total;
  double chi2 = 0.0;
  for (int k = 0; k < s.class_count; ++k) {
    expected[k] = expected[k] * factor;
    double d = observed[k] - expected[k];
    if (expected[k] > 0.0) {
      chi2 += d * d / expected[k];
    } else if (observed[k] != 0.0) {
      chi2 = INFINITY;  // a count where the law expects none
    }
  }
  s.fitted = true;
  s.chi2 = chi2;
}

}  // namespace

ClassStudy study_classes(const double* values, int n, int class_count, double lower, double upper,
                         bool reject, double* observed, double* expected) {
  ClassStudy s;
  s.class_count = class_count;
  s.lower = lower;
  s.upper = upper;
  s.points = n;
  std::fill(observed, observed + std::max(n, class_count), 0.0);
  std::fill(expected, expected + std::max(n, class_count), 0.0);
  s.scale = (class_count - 1) / (upper - lower);
  s.offset = -s.scale * lower;

  // Positions are compared as doubles, so a value far outside the limits falls
  // on its own side whatever its size; a NaN counts as below the range.
  const double last = class_count - 1;
  for (int i = 0; i < n; ++i) {
    double position = std::trunc(s.scale * values[i] + s.offset);
    int k;
    if (!(position >= 0.0)) {
      if (reject) continue;
      k = 0;
    } else if (position > last) {
      if (reject) continue;
      k = class_count - 1;
    } else {
      k = static_cast<int>(position);
    }
    observed[k] += 1.0;
    ++s.used;
  }

  double s1 = 0.0, s2 = 0.0;
  for (int k = 0; k < class_count; ++k) {
    double x = class_value(s, k);
    s1 += observed[k] * x;
    s2 += (observed[k] * x) * x;
  }
  if (n > 0) {
    s.mean = s1 / n;
    double variance = s2 / n - s.mean * s.mean;
    s.sigma = variance > 0.0 && !single_value(s, observed) ? std::sqrt(variance) : 0.0;
  }
  if (s.sigma > 0.0) fit_normal_law(s, observed, expected);

  for (int k = 0; k < class_count; ++k) s.y_max = std::max({s.y_max, observed[k], expected[k]});
  return s;
}

namespace {

constexpr int kAnswerField = 3;

// The dialog's validation: Esc accepted; the answer must start with N, Y, n or
// y; the numbers must lie within their bounds.
int check_class_field(FieldHandle f, int key) {
  if (key == 27) return kValidateAccept;
  if (field_index(f) == kAnswerField) {
    char text[4] = "";
    f_getstring(f, text, sizeof text);
    char c = text[0];
    return (c == 'N' || c == 'Y' || c == 'n' || c == 'y') ? kValidateAccept : kValidateRefuse;
  }
  return in_bounds(f) ? kValidateAccept : kValidateRefuse;
}

// The limit fields ("_____.____", shown with a sign) hold ten characters. A
// limit that needs more (the statistics screen proposes the signal's own minimum
// and maximum, which may be -12345.678) would lose its sign or leading digits,
// and that mangled value would be used. Such a limit is clamped into the
// fields' accepted range instead, so that what is shown is what is used and the
// form accepts it; a note says so. A NaN becomes the bound of its own side.
constexpr double kLimitBound = 1000.0;
constexpr int kLimitWidth = 10;

bool fits_limit_field(double value) {
  return std::isfinite(value) && std::snprintf(nullptr, 0, "%+*.4f", kLimitWidth, value) <= kLimitWidth;
}

double proposed_limit(double value, double side, bool* clamped) {
  if (fits_limit_field(value)) return value;
  *clamped = true;
  if (std::isnan(value)) return side;
  return std::clamp(value, -kLimitBound, kLimitBound);
}

FieldHandle add_field(WindowHandle w, int row, const char* prompt, const char* template_text,
                      int character_class) {
  FieldHandle f = create_field(prompt, template_text);
  if (f == kNoField) return kNoField;
  f_range(f, character_class);
  f_append(w, 1, row, f);
  f_validate(f, check_class_field, 0);
  return f;
}

// Runs the dialog; false when it could not be shown. Stores the parameters and
// the reject answer.
bool class_dialog(bool* reject) {
  WindowHandle w = w_open(17, 5, 45, 6);
  if (w == kNoWindow) return false;
  w_umessage(w, " Class Analysis ");
  FieldHandle count = add_field(w, 1, "Nb of class  [ 10 - 1024 ]       ", "____", kClassDigits);
  FieldHandle low = add_field(w, 2, "Lower class [ -1000 - +1000 ]  ", "_____.____", kClassDigits);
  FieldHandle high = add_field(w, 3, "Upper class [ -1000 - +1000 ]  ", "_____.____", kClassDigits);
  FieldHandle answer = add_field(w, 4, "Reject out of range?  [ Y,N ]      ", "_", kClassLetters);
  if (count == kNoField || low == kNoField || high == kNoField || answer == kNoField) {
    w_close(w);
    return false;
  }
  f_setint(count, params.class_count, kEnable, kDisable, 0);
  bool clamped = false;
  f_setfloat(low, proposed_limit(params.class_lower, -kLimitBound, &clamped), kEnable, kEnable);
  f_setfloat(high, proposed_limit(params.class_upper, kLimitBound, &clamped), kEnable, kEnable);
  if (clamped) w_putsat(w, 1, 5, "Note : limits clamped into -1000 .. +1000");
  f_setbuffer(answer, "Y");
  field_bounds.lower[0] = 10.0;
  field_bounds.upper[0] = params.current_nb_points;
  for (int i = 1; i <= 2; ++i) {
    field_bounds.lower[i] = -1000.0;
    field_bounds.upper[i] = 1000.0;
  }
  f_batch(w, kNoField);
  params.class_count = static_cast<int16_t>(f_getint(count));
  params.class_lower = f_getfloat(low);
  params.class_upper = f_getfloat(high);
  char text[4] = "";
  f_getstring(answer, text, sizeof text);
  *reject = text[0] == 'Y' || text[0] == 'y';
  w_close(w);
  return true;
}

uint16_t ask(const char* question) {
  con_print(question);
  return to_upper_key(k_getkey());
}

}  // namespace

void class_analysis() {
  const int16_t previous_count = params.class_count;
  const double previous_lower = params.class_lower, previous_upper = params.class_upper;
  bool reject = true;
  if (!class_dialog(&reject)) return;
  const int count = params.class_count;
  if (count < 2 || count > kMaxPoints) {
    // Only a count the form opened with (a settings file may hold any) and Esc
    // let such a count through: the analysis needs 2 to 1024 classes.
    params.class_count = previous_count;
    params.class_lower = previous_lower;
    params.class_upper = previous_upper;
    return;
  }
  const int n = std::clamp<int>(params.current_nb_points, 0, kMaxPoints);
  std::fill(curves[0], curves[0] + std::max(n, count), 0.0);
  std::fill(curves[1], curves[1] + std::max(n, count), 0.0);
  const double lower = params.class_lower, upper = params.class_upper;
  if (!(upper > lower)) return;

  params.plot_scale = 'R';
  clear_screen();
  SignalMemory m = memory(session.active_memory == 1 ? 1 : 0);
  class_study = study_classes(m.re, n, count, lower, upper, reject, curves[0], curves[1]);
  const ClassStudy& s = class_study;

  con_print("Class analysis statistics.\n");
  con_printf("\nStudy was performed with %d class", count);
  con_printf("\nLower and upper limits were : %lf , %lf", lower, upper);
  con_printf("\n\nNumber of points : %d\nNumber used : %d", n, s.used);
  con_printf("\n\nMean  = %lf", s.mean);
  con_printf("\nSigma = %lf", s.sigma);
  if (s.fitted)
    con_printf("\nKhi^2 = %lf", s.chi2);
  else
    con_print("\nNo normal law fitted when Sigma = 0 : no Khi^2 value.");

  if (ask("\n\nGraphical study required ? [ Y,N ] ") == 'Y' && class_graph_hook) {
    int result = class_graph_hook();
    if (result != 0) {
      char line[64];
      std::snprintf(line, sizeof line, "Error code #%1d occured into 'plot_graph'", result);
      report_error(7, line);
    }
  }
  if (ask("\n\nRetrieve discriminator output ? [ Y,N ] ") == 'Y') {
    std::fill(m.re, m.re + n, 0.0);
    std::fill(m.im, m.im + n, 0.0);
    for (int k = 0; k < count; ++k) {
      m.re[k] = curves[0][k];
      m.im[k] = curves[1][k];
    }
  }
}
