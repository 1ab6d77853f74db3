// NumPy .npy: written as a one-dimensional complex128 array ('<c16'), version
// 1.0, the header padded to a multiple of 64 bytes as NumPy pads it. Read: the
// versions 1 to 3, complex or real floats of either byte order, shapes (n,),
// (n, 1) and, for real floats, (n, 2) as real and imaginary columns.
#include <cstdint>
#include <cstring>

#include "signal_forms.h"

namespace {

constexpr size_t kMaxPoints = 1024;
// The hex escape ends at N because that is not a hex digit. The array also holds a terminating
// NUL, so its users state the length 6 themselves.
const char kMagic[] = "\x93NUMPY";

// Shifting instead of copying memory gives the same file on a host of either byte order. A header
// length of 118 in two bytes comes out as 76 00 in hex.
void append_le(std::string& out, uint64_t bits, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void append_double(std::string& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  append_le(out, bits, 8);
}

// The value of `key` in the header dictionary, as its text ("'<c16'", "False", "(4,)").
std::string dictionary_value(const std::string& header, const std::string& key) {
  // The quotes are part of the search, so a key matches only as a whole quoted name. An absent key
  // gives an empty text, which the caller turns into a refusal for the type and the shape.
  size_t at = header.find("'" + key + "'");
  if (at == std::string::npos) return {};
  at = header.find(':', at);
  if (at == std::string::npos) return {};
  ++at;
  while (at < header.size() && header[at] == ' ') ++at;
  size_t end = at;
  // A missing closing bracket or quote makes find return npos, and adding 1 wraps that to 0. The
  // test below therefore checks for 0 as well as npos, which the unquoted case can yield.
  if (at < header.size() && header[at] == '(') end = header.find(')', at) + 1;
  else if (at < header.size() && header[at] == '\'') end = header.find('\'', at + 1) + 1;
  else end = header.find_first_of(",}", at);
  if (end == std::string::npos || end == 0) return {};
  return header.substr(at, end - at);
}

// The numbers of a shape "(4,)", "(4, 2)"; false when it is not one.
bool parse_shape(const std::string& text, std::vector<unsigned long long>* shape) {
  // "(4, 2)" gives 4 and 2, and "(4,)" gives 4 alone. "()" is a valid shape with no numbers and
  // returns true with an empty list, so the caller must check for that itself.
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  shape->clear();
  std::string inside = text.substr(1, text.size() - 2);
  size_t at = 0;
  while (at < inside.size()) {
    while (at < inside.size() && (inside[at] == ' ' || inside[at] == ',')) ++at;
    if (at == inside.size()) break;
    size_t end = inside.find_first_not_of("0123456789", at);
    if (end == at) return false;
    if (end == std::string::npos) end = inside.size();
    // Twelve digits are far below what an unsigned long long holds, so stoull cannot throw for
    // overflow on a damaged header.
    if (end - at > 12) return false;
    shape->push_back(std::stoull(inside.substr(at, end - at)));
    at = end;
  }
  return true;
}

// Collects the bytes from the most significant down, walking backwards through little-endian data,
// so p needs no alignment. The little-endian bytes 00 00 80 3F with size 4 give 0x3F800000, which
// is 1.0. A float widens to double without loss.
double value_at(const unsigned char* p, int size, bool big_endian) {
  uint64_t bits = 0;
  for (int i = 0; i < size; ++i) {
    const int byte = big_endian ? i : size - 1 - i;
    bits = (bits << 8) | p[byte];
  }
  if (size == 4) {
    uint32_t narrow = static_cast<uint32_t>(bits);
    float f;
    std::memcpy(&f, &narrow, sizeof f);
    return f;
  }
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace

// Expects as many imaginary as real parts, since the count in the header and the loop below both
// follow the real ones.
std::string npy_bytes(const Signal& signal) {
  std::string header = "{'descr': '<c16', 'fortran_order': False, 'shape': (" +
                       std::to_string(signal.re.size()) + ",), }";
  // Magic (6), version (2), header length (2), header ending in a line feed.
  const size_t unpadded = 10 + header.size() + 1;
  // For 4 points the dictionary has 58 characters, so unpadded is 69 and 59 spaces are added. With
  // the line feed the header is 118 bytes long and the data starts at byte 128. The outer
  // remainder adds nothing when the length already fits.
  header.append((64 - unpadded % 64) % 64, ' ');
  header.push_back('\n');
  std::string out(kMagic, 6);
  out.push_back('\x01');
  out.push_back('\x00');
  append_le(out, header.size(), 2);
  out += header;
  for (size_t i = 0; i < signal.re.size(); ++i) {
    append_double(out, signal.re[i]);
    append_double(out, signal.im[i]);
  }
  return out;
}

// The signal is emptied first and filled only after the last check, so a refusal leaves it without
// points. The name serves only to begin the error message.
bool parse_npy(const std::string& bytes, const std::string& name, Signal* signal, std::string* error) {
  *signal = Signal{};
  auto refuse = [&](const std::string& why) {
    *error = name + ": " + why;
    return false;
  };
  if (bytes.size() < 10 || bytes.compare(0, 6, kMagic, 6) != 0) return refuse("not a NumPy .npy file");
  const int major = static_cast<unsigned char>(bytes[6]);
  // Version 1 stores the header length in two bytes, versions 2 and 3 in four. The ten bytes
  // checked above cover only the short form, hence the second size test below.
  size_t length_bytes = major == 1 ? 2 : 4;
  if (major < 1 || major > 3) return refuse("a .npy version this tool does not know");
  if (bytes.size() < 8 + length_bytes) return refuse("its header is cut short");
  size_t header_length = 0;
  for (size_t i = 0; i < length_bytes; ++i)
    header_length |= static_cast<size_t>(static_cast<unsigned char>(bytes[8 + i])) << (8 * i);
  const size_t data_start = 8 + length_bytes + header_length;
  // Has to come before the header is cut out and before the data size is computed: the later
  // subtraction bytes.size() - data_start cannot wrap below zero once this holds.
  if (data_start > bytes.size()) return refuse("its header is cut short");
  const std::string header = bytes.substr(8 + length_bytes, header_length);

  const std::string descr = dictionary_value(header, "descr");
  bool complex = false;
  int size = 0;  // bytes of one real number
  // The text still has its quotes, so in "'<c16'" the byte order is at index 1 and the kind is the
  // three characters from index 2. An order mark other than '>' is read as little-endian.
  const bool big_endian = descr.size() > 2 && descr[1] == '>';
  const std::string kind = descr.size() > 2 ? descr.substr(2, descr.size() - 3) : "";
  if (kind == "c16") complex = true, size = 8;
  else if (kind == "c8") complex = true, size = 4;
  else if (kind == "f8") size = 8;
  else if (kind == "f4") size = 4;
  else return refuse("an array of " + (descr.empty() ? std::string("unknown type") : descr) +
                     "; a memory takes complex or real floats (complex128, float64, ...)");
  std::vector<unsigned long long> shape;
  if (!parse_shape(dictionary_value(header, "shape"), &shape) || shape.empty())
    return refuse("a shape this tool cannot read; a memory takes a one-dimensional array");
  const bool fortran = dictionary_value(header, "fortran_order") == "True";
  unsigned long long points = shape[0], channels = complex ? 2 : 1;
  if (shape.size() > 2) return refuse("an array of more than two dimensions");
  if (shape.size() == 2) {
    // A complex array already has both parts in each element, so a second dimension may only be 1.
    // Real columns stand for the parts themselves, and three or more are refused.
    if (complex ? shape[1] != 1 : shape[1] > 2)
      return refuse("more than two channels (a memory takes a real and an imaginary part)");
    if (!complex) channels = shape[1];
  }
  // Limiting the points before multiplying keeps the size below small: at most 1024 points of two
  // 8-byte numbers, 16384 bytes. Bytes beyond that need are ignored.
  if (points > kMaxPoints) return refuse(std::to_string(points) + " points; a memory holds at most 1024");
  const size_t need = static_cast<size_t>(points * channels) * static_cast<size_t>(size);
  if (bytes.size() - data_start < need) return refuse("its data is cut short");
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + data_start);
  for (size_t i = 0; i < points; ++i) {
    // A C-order array keeps each point's parts together, a Fortran-order one
    // (of two real columns) the real column first.
    size_t re_at = (fortran && !complex) ? i : i * channels;
    // For real values of shape (4, 2), point 1 has its parts at positions 2 and 3 in C order, but
    // at 1 and 5 in Fortran order. With a single channel this index can lie past the data, which
    // is why it is used only when there are two.
    size_t im_at = (fortran && !complex) ? points + i : i * channels + 1;
    signal->re.push_back(value_at(data + re_at * static_cast<size_t>(size), size, big_endian));
    signal->im.push_back(channels == 2 ? value_at(data + im_at * static_cast<size_t>(size), size, big_endian) : 0.0);
  }
  return true;
}

// The path doubles as the name in parse_npy's messages, so a refusal tells the user which file it
// concerns.
bool read_npy(const std::string& path, Signal* signal, std::string* error) {
  std::string bytes;
  if (!read_whole_file(path, &bytes, error)) return false;
  return parse_npy(bytes, path, signal, error);
}

// The whole file is built in memory before anything is saved, so the output is not touched until
// its content is complete.
bool write_npy(const std::string& path, const Signal& signal, std::string* error) {
  if (!write_whole_file(path, npy_bytes(signal))) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
