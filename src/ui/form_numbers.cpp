// Numbers and strings in form fields: f_setint, f_setlong and f_setfloat format a
// value into the data with the printf conventions; f_getstring, f_getint,
// f_getlong and f_getfloat read the edited data back.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "ui/form.h"
#include "ui/form_internal.h"
#include "ui/window.h"

using namespace form_detail;

namespace {

bool is_flag(int v) { return v == kEnable || v == kDisable; }

// Formats with a format built at run time, at whatever length it comes out.
template <typename T>
std::string format_value(const std::string& format, T value) {
  int length = std::snprintf(nullptr, 0, format.c_str(), value);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), value);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Keeps the last `width` characters, as the field keeps only what fits.
std::string last_characters(const std::string& text, size_t width) {
  return text.size() > width ? text.substr(text.size() - width) : text;
}

// f_setint and f_setlong share the format and the class they give the field.
template <typename T>
int set_integer(FieldHandle h, T value, int blank_pad, int sign, int right_justify,
                const char* length_modifier) try {
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  if (!is_flag(blank_pad) || !is_flag(sign)) {
    w_error(46);
    return -1;
  }
  size_t width = f->slots.size();
  std::string format = sign == kEnable ? "%+" : "%";
  if (right_justify == 0) format += "-";
  else if (blank_pad == kDisable) format += "0";
  format += std::to_string(width) + length_modifier + "d";
  std::string text = last_characters(format_value(format, value), width);
  text.resize(width, ' ');
  f->data = text;
  f->char_class = kClassDigits | (sign == kEnable ? kClassSigns : 0) |
                  ((right_justify == 0 || blank_pad == kEnable) ? kClassSpace : 0);
  return static_cast<int>(f->data.size());
} catch (const std::bad_alloc&) {
  w_error(6);
  return -1;
}

// The standard string-to-integer reading: blanks and tabs, a sign, digits up to
// the first non-digit; the value wraps as the machine word does.
uint32_t read_integer(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  return negative ? 0u - value : value;
}

// The standard string-to-double reading of text made only of digits, signs and
// points: one optional sign, then the longest number that follows; 0.0 if none.
// Independent of the locale's decimal point.
double read_double(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  bool negative = false;
  if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
  if (begin == end || *begin == '+' || *begin == '-') return 0.0;
  double value = 0.0;
  auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    value = std::strtod(std::string(begin, end).c_str(), nullptr);
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

}  // namespace

int f_getstring(FieldHandle h, char* out, size_t out_size) {
  w_set_function(kFnFGetstring);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  size_t length = f->data.size();
  while (length > 0 && f->data[length - 1] == ' ') --length;
  if (out == nullptr || out_size == 0) return 0;
  if (length > out_size - 1) length = out_size - 1;
  f->data.copy(out, length);
  out[length] = '\0';
  return static_cast<int>(length);
}

int f_setint(FieldHandle h, int value, int blank_pad, int sign, int right_justify) {
  w_set_function(kFnFSetint);
  // Form integers are the PC's 16-bit words.
  return set_integer(h, static_cast<int>(static_cast<int16_t>(value)), blank_pad, sign,
                     right_justify, "");
}

int f_setlong(FieldHandle h, int32_t value, int blank_pad, int sign, int right_justify) {
  w_set_function(kFnFSetlong);
  return set_integer(h, static_cast<long>(value), blank_pad, sign, right_justify, "l");
}

int f_getint(FieldHandle h) {
  w_set_function(kFnFGetint);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  if (!intact(*f)) {
    w_error(44);
    return -1;
  }
  return static_cast<int16_t>(static_cast<uint16_t>(read_integer(f->data)));
}

int32_t f_getlong(FieldHandle h) {
  w_set_function(kFnFGetlong);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  if (!intact(*f)) {
    w_error(44);
    return -1;
  }
  return static_cast<int32_t>(read_integer(f->data));
}

int f_setfloat(FieldHandle h, double value, int blank_pad, int sign) try {
  w_set_function(kFnFSetfloat);
  Field* f = checked_field(h);
  if (f == nullptr) return -1;
  if (!is_flag(blank_pad) || !is_flag(sign)) {
    w_error(46);
    return -1;
  }
  size_t point = f->templ.find('.');
  size_t before = 0;
  while (before < f->slots.size() && f->slots[before] < point) ++before;
  size_t after = f->slots.size() - before;
  std::string format = sign == kEnable ? "%+" : "%";
  if (blank_pad == kDisable) format += "0";
  if (sign == kDisable) value = std::fabs(value);  // shown by its magnitude
  if (after == 0) {
    // No placeholder after a point: the whole data is the integer part.
    format += std::to_string(before) + ".0f";
    std::string text = last_characters(format_value(format, value), before);
    text.resize(before, ' ');
    f->data = text;
  } else {
    size_t width = before + after + 1;
    format += std::to_string(width) + "." + std::to_string(after) + "f";
    std::string text = last_characters(format_value(format, value), width);
    text.resize(width, ' ');
    // The point sits at position `before`; it is the template's literal, not data.
    f->data = text.substr(0, before) + text.substr(before + 1, after);
  }
  f->char_class = kClassDigits | (sign == kEnable ? kClassSigns : 0) |
                  (blank_pad == kEnable ? kClassSpace : 0);
  return 0;
} catch (const std::bad_alloc&) {
  w_error(6);
  return -1;
}

double f_getfloat(FieldHandle h) {
  w_set_function(kFnFGetfloat);
  Field* f = checked_field(h);
  if (f == nullptr) return 0.0;
  if (!intact(*f)) {
    w_error(44);
    return 0.0;
  }
  std::string merged = f->templ;
  for (size_t i = 0; i < f->slots.size(); ++i) merged[f->slots[i]] = f->data[i];
  std::string number;
  for (char c : merged)
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') number += c;
  return read_double(number);
}
