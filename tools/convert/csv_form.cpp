// CSV: a header of '#' comment lines (the count, the domain, the description)
// that numpy.loadtxt and Octave's load pass over, then one line per point:
// index, real part, imaginary part, each value with 17 significant digits so
// that it reads back to the same double. Reading takes commas or blanks between
// the values, lines of one (real), two (index, real) or three columns.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "signal_forms.h"

namespace {

constexpr size_t kMaxPoints = 1024;

// NaN and Inf as both numpy and Octave read them.
void append_value(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-Inf" : "Inf";
  } else {
    char text[40];
    int length = std::snprintf(text, sizeof text, "%.17g", value);
    out.append(text, static_cast<size_t>(length));
  }
}

// Reads the values of one data line; false when one is not a number.
bool parse_values(const std::string& line, std::vector<double>* values) {
  values->clear();
  const char* p = line.c_str();
  const char* end = p + line.size();
  for (;;) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    if (p == end) return !values->empty();
    const char* start = p + (*p == '+');  // from_chars takes no '+'
    double value;
    auto result = std::from_chars(start, end, value);
    if (result.ec == std::errc::result_out_of_range) value = std::strtod(start, nullptr);
    else if (result.ec != std::errc()) return false;
    values->push_back(value);
    p = result.ptr;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    if (p < end && *p == ',') ++p;
    else if (p < end && (result.ptr == p)) return false;  // no separator after a number
  }
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string csv_text(const Signal& signal) {
  std::string out = "# Corvane signal, " + std::to_string(signal.re.size()) + " points\n";
  out += "# domain: ";
  out += description_to_utf8(std::string(1, signal.domain));
  out += "\n# description: " + description_to_utf8(signal.description) + "\n";
  out += "# index, real, imaginary\n";
  for (size_t i = 0; i < signal.re.size(); ++i) {
    out += std::to_string(i);
    out.push_back(',');
    append_value(out, signal.re[i]);
    out.push_back(',');
    append_value(out, signal.im[i]);
    out.push_back('\n');
  }
  return out;
}

bool parse_csv(const std::string& text, const std::string& name, Signal* signal, std::string* error) {
  *signal = Signal{};
  std::istringstream in(text);
  std::string line;
  std::vector<double> values;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string content = trimmed(line);
    if (content.empty()) continue;
    if (content[0] == '#' || content[0] == '%') {
      // Our own header; other comments are passed over.
      std::string comment = content.substr(1);
      if (!comment.empty() && comment[0] == ' ') comment.erase(0, 1);
      if (comment.rfind("domain: ", 0) == 0) {
        std::string domain = description_from_utf8(comment.substr(8));
        if (domain.size() == 1) signal->domain = domain[0];
      } else if (comment.rfind("description: ", 0) == 0) {
        signal->description = description_from_utf8(line.substr(line.find("description: ") + 13));
        while (!signal->description.empty() && signal->description.back() == '\r') signal->description.pop_back();
      }
      continue;
    }
    if (!parse_values(content, &values)) {
      *error = name + ", line " + std::to_string(number) + ": not a line of numbers";
      return false;
    }
    if (values.size() > 3) {
      *error = name + ", line " + std::to_string(number) +
               ": more than two channels (the columns are index, real, imaginary)";
      return false;
    }
    if (signal->re.size() == kMaxPoints) {
      *error = name + " holds more than 1024 points; a memory holds at most 1024";
      return false;
    }
    // One column: the real part; two: index and real part; three: index, real, imaginary.
    signal->re.push_back(values.size() == 1 ? values[0] : values[1]);
    signal->im.push_back(values.size() == 3 ? values[2] : 0.0);
  }
  return true;
}

bool read_csv(const std::string& path, Signal* signal, std::string* error) {
  std::string text;
  if (!read_whole_file(path, &text, error)) return false;
  return parse_csv(text, path, signal, error);
}

bool write_csv(const std::string& path, const Signal& signal, std::string* error) {
  if (!write_whole_file(path, csv_text(signal))) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
