// The binary and ASCII signal-file forms: encoding a memory into the bytes of
// either form, saving them as the user set the file up, and reading either form
// back with every count and length checked against the memory's limits.
#include "files/signal_file.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/file_save.h"

namespace {

constexpr int kDescriptionLength = 19;

// Appends n doubles as little-endian bytes: copied whole on a little-endian host.
void append_doubles(std::string& out, const double* values, int n) {
  const size_t at = out.size();
  out.resize(at + 8 * static_cast<size_t>(n));
  char* p = out.data() + at;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, values, 8 * static_cast<size_t>(n));
  } else {
    for (int k = 0; k < n; ++k) {
      uint64_t bits;
      std::memcpy(&bits, &values[k], sizeof bits);
      for (int i = 0; i < 8; ++i) *p++ = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
  }
}

double decode_double(const unsigned char* bytes) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Appends a value as "%+le" writes it: sign, one digit, six decimals, an exponent
// of at least two digits. Both conversions round exactly, so the shortcut
// through to_chars gives the same characters; non-finite values take printf.
void append_exponent_form(std::string& out, double value) {
  char text[40];
  if (!std::isfinite(value)) {
    int length = std::snprintf(text, sizeof text, "%+le", value);
    out.append(text, static_cast<size_t>(length));
    return;
  }
  char* start = text;
  if (!std::signbit(value)) *start++ = '+';
  auto result = std::to_chars(start, text + sizeof text, value, std::chars_format::scientific, 6);
  out.append(text, result.ptr);
}

std::string description_of(const MemoryDescriptor& d) {
  return std::string(d.description, strnlen(d.description, kDescriptionLength));
}

std::string encode_binary(const MemoryDescriptor& d, const double* re, const double* im, int n) {
  std::string out;
  out.reserve(5 + kDescriptionLength + 16 * static_cast<size_t>(n));
  out.push_back(d.domain);
  out.push_back('B');
  out += description_of(d);
  out.push_back('\n');
  out.push_back(static_cast<char>(n & 0xFF));
  out.push_back(static_cast<char>((n >> 8) & 0xFF));
  append_doubles(out, re, n);
  append_doubles(out, im, n);
  return out;
}

std::string encode_ascii(const MemoryDescriptor& d, const double* re, const double* im, int n) {
  std::string out;
  out.reserve(32 + 30 * static_cast<size_t>(n));
  out.push_back(d.domain);
  out += "A\n";
  out += std::to_string(n);
  out.push_back('\n');
  out += description_of(d);
  out.push_back('\n');
  for (int i = 0; i < n; ++i) {
    append_exponent_form(out, re[i]);
    out.push_back(',');
    append_exponent_form(out, im[i]);
    out.push_back('\n');
  }
  return out;
}

// A header line is read up to its line feed and never beyond this bound: a
// file whose line goes on further is no signal file, whatever its size.
constexpr size_t kHeaderLineLimit = 4096;

enum class LineRead { complete, file_ended, too_long };

// Reads one header line up to its line feed (at most `limit` bytes, the line
// feed included); `file_ended` when the file ends before one. The first line
// has given its domain and form letter already: two bytes less are left.
LineRead read_line(FILE* f, std::string& line, size_t limit = kHeaderLineLimit) {
  line.clear();
  for (int c = std::getc(f); c != EOF; c = std::getc(f)) {
    if (c == '\n') return LineRead::complete;
    if (line.size() + 1 >= limit) return LineRead::too_long;
    line.push_back(static_cast<char>(c));
  }
  return LineRead::file_ended;
}

// The rest of the file, at most 1 MiB: far more than 1024 point lines need, so a
// huge file is read as a short one instead of filling the memory.
std::string read_rest(FILE* f) {
  constexpr size_t kLimit = 1 << 20;
  std::string rest;
  char chunk[8192];
  size_t got;
  while (rest.size() < kLimit && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    rest.append(chunk, got);
  return rest;
}

// Reads one number of a NUL-terminated text ending at `end` as "%le" does
// (blanks skipped, an optional sign) without regard to the locale; null when
// there is none.
const char* parse_number(const char* p, const char* end, double* value) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* digits = p + (*p == '+' || *p == '-');
  if (*digits == '+' || *digits == '-') return nullptr;
  auto result = std::from_chars(digits, end, *value);
  if (result.ptr == digits) return nullptr;
  if (result.ec == std::errc::result_out_of_range) *value = std::strtod(digits, nullptr);
  if (*p == '-') *value = -*value;
  return result.ptr;
}

void strip_carriage_return(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

// The count is read as "%d\n" reads it, which also passes the blanks that begin
// the description line. A line of blanks alone (or an empty one) stays the
// empty description instead of taking the first point line in its place.
void strip_leading_blanks(std::string& line) {
  size_t first = line.find_first_not_of(" \t\v\f\r");
  line.erase(0, first == std::string::npos ? line.size() : first);
}

bool count_in_range(long n) { return n >= 0 && n <= kMaxPoints; }

// Parses the count line of the ASCII form: an optionally signed decimal number
// with blanks around it and nothing else.
bool parse_count(const std::string& line, long* n) {
  const char* start = line.c_str();
  char* end = nullptr;
  long value = std::strtol(start, &end, 10);
  if (end == start) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  if (*end != '\0') return false;
  *n = value;
  return true;
}

void set_header(SignalMemory& target, char domain, const std::string& description, int n) {
  target.descriptor.domain = domain;
  set_description(target.descriptor, description.substr(0, kDescriptionLength).c_str());
  target.descriptor.nb_points = static_cast<int16_t>(n);
}

// Reads up to n little-endian doubles; the points missing at the end of the file
// keep their values. Returns the number read.
int read_doubles(FILE* f, double* out, int n) {
  unsigned char buffer[8 * kMaxPoints];
  size_t got = std::fread(buffer, 8, static_cast<size_t>(n), f);
  for (size_t i = 0; i < got; ++i) out[i] = decode_double(buffer + 8 * i);
  return static_cast<int>(got);
}

int read_binary(FILE* f, char domain, SignalMemory& target) {
  std::string description;
  if (read_line(f, description, kHeaderLineLimit - 2) != LineRead::complete) return kSignalRefused;
  unsigned char count[2];
  if (std::fread(count, 1, 2, f) != 2) return kSignalRefused;
  int n = static_cast<int16_t>(static_cast<uint16_t>(count[0] | (count[1] << 8)));
  if (!count_in_range(n)) return kSignalRefused;
  set_header(target, domain, description, n);
  if (read_doubles(f, target.re, n) == n) read_doubles(f, target.im, n);
  return kSignalLoaded;
}

int read_ascii(FILE* f, char domain, SignalMemory& target) {
  std::string line;
  if (read_line(f, line, kHeaderLineLimit - 2) != LineRead::complete) return kSignalRefused;
  const LineRead count_line = read_line(f, line);
  long n = 0;
  if (count_line == LineRead::too_long || !parse_count(line, &n) || !count_in_range(n))
    return kSignalRefused;
  std::string description;
  if (count_line == LineRead::complete && read_line(f, description) == LineRead::too_long)
    return kSignalRefused;
  strip_carriage_return(description);
  strip_leading_blanks(description);
  set_header(target, domain, description, static_cast<int>(n));
  // The point lines are read as "%le,%le\n" reads them: blanks (line ends
  // included) before each number, a comma between the two; the first line that
  // does not fit ends the reading.
  const std::string points = read_rest(f);
  const char* p = points.c_str();
  const char* end = p + points.size();
  for (long i = 0; i < n; ++i) {
    double re = 0.0, im = 0.0;
    p = parse_number(p, end, &re);
    if (!p || *p != ',') break;
    p = parse_number(p + 1, end, &im);
    if (!p) break;
    target.re[i] = re;
    target.im[i] = im;
  }
  return kSignalLoaded;
}

}  // namespace

int write_signal_file(const char* path, SignalFormat format, const MemoryDescriptor& descriptor,
                      const double* re, const double* im) {
  int n = descriptor.nb_points;
  if (!count_in_range(n)) return -1;
  std::string bytes = format == SignalFormat::binary ? encode_binary(descriptor, re, im, n)
                                                     : encode_ascii(descriptor, re, im, n);
  return pc::save_file(path, bytes.data(), bytes.size());
}

int read_signal_file(const char* path, SignalMemory target) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return kSignalNotOpened;
  int domain = std::getc(f);
  int letter = std::getc(f);
  int result = kSignalRefused;
  if (domain != EOF && letter != EOF) {
    result = letter == 'A' ? read_ascii(f, static_cast<char>(domain), target)
                           : read_binary(f, static_cast<char>(domain), target);
  }
  std::fclose(f);
  return result;
}
