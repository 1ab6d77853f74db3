// Tick labels: the three-decimal form unless it makes two labels alike; then
// the fewest significant digits with which all labels differ.
#include "plot/tick_labels.h"

#include <cstdio>
#include <set>

namespace {

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// What a label reads as: "-0.000" reads as "0.000".
std::string reading(std::string label) {
  if (!label.empty() && label[0] == '-' && label.find_first_of("123456789") == std::string::npos) label.erase(0, 1);
  return label;
}

bool all_differ(const std::vector<std::string>& labels) {
  std::set<std::string> seen;
  for (const std::string& label : labels)
    if (!seen.insert(reading(label)).second) return false;
  return true;
}

}  // namespace

std::vector<double> tick_values(double first, double last, double step) {
  std::vector<double> values;
  for (double v = first; v <= last; v += step) {
    values.push_back(v);
    if (v + step == v) break;  // a step lost in rounding (or infinite) would never end the ticks
  }
  return values;
}

std::vector<std::string> tick_labels(const std::vector<double>& values) {
  std::vector<std::string> labels;
  for (double v : values) labels.push_back(formatted("%5.3lf", v));
  if (all_differ(labels)) return labels;
  // 17 significant digits tell every two doubles apart; equal values stay alike.
  for (int digits = 1; digits <= 17; ++digits) {
    char format[16];
    std::snprintf(format, sizeof format, "%%.%dg", digits);
    std::vector<std::string> shorter;
    for (double v : values) shorter.push_back(formatted(format, v));
    if (all_differ(shorter)) return shorter;
  }
  return labels;
}
