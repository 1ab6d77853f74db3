// The test terminal's reading of bytes. Sixels: "#n;2;r;g;b" defines colour n in
// percent, "#n" selects it, '?'..'~' are six pixels down, "!k" repeats, '$'
// returns to the left and '-' goes six pixels down. kitty: "ESC _ G keys;base64
// ESC \", chunks joined while m=1, f=32 as RGBA and f=24 as RGB, o=z inflated by
// zlib. iTerm2: "ESC ] 1337 ; File=args:base64 BEL", a PNG read by libpng.
#include "support/terminal_screen.h"

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "pc/codepage.h"

namespace {

// Reads a ';'-separated list, an empty field counting as 0: "1;;3" gives 1, 0, 3. Empty text gives
// a single 0, so the result has at least one element and the callers read [0] without checking. It
// is also what makes a bare "ESC [ m" a reset in sgr.
std::vector<int> numbers(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, ';')) out.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
  if (out.empty()) out.push_back(0);
  return out;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Characters outside the alphabet, '=' padding and line ends among them, are skipped. Bits short
// of a full byte at the end are dropped: "TQ==" gives 19 and 16, so 12 bits holding 1232; the
// upper eight are 77, 'M', and four are left over.
std::string base64_decode(const std::string& text) {
  std::string out;
  int bits = 0, value = 0;
  for (char c : text) {
    const int v = base64_value(c);
    if (v < 0) continue;
    // The mask keeps the shifted value from overflowing on long input; fewer than eight bits are
    // pending between characters, so no needed bit is lost.
    value = (value << 6 | v) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((value >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

std::string TerminalScreen::text(int row) const {
  std::string line;
  // Length in bytes, not columns, up to the last non-blank cell, since one cell may encode to
  // several UTF-8 bytes.
  size_t kept = 0;
  for (int c = 0; c < columns_; ++c) {
    char bytes[4];
    line.append(bytes, size_t(pc::utf8_encode(cell(row, c).ch, bytes)));
    if (cell(row, c).ch != U' ') kept = line.size();
  }
  line.resize(kept);
  return line;
}

// A cursor outside the grid drops the character. In the last column the cursor stays put instead
// of wrapping, so further characters overwrite that cell.
void TerminalScreen::put(char32_t ch) {
  if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_) return;
  TerminalCell& c = cells_[size_t(row_) * size_t(columns_) + size_t(column_)];
  c = pen_;
  c.ch = ch;
  if (column_ < columns_ - 1) ++column_;
}

// Parameters apply from left to right and change only the pen; cells already written keep their
// look. A colour kind of -1 is the default, 0 one of the 16 basic colours, 1 a palette index and 2
// a packed RGB value.
void TerminalScreen::sgr(const std::string& parameters) {
  const std::vector<int> p = numbers(parameters);
  for (size_t k = 0; k < p.size(); ++k) {
    const int v = p[k];
    if (v == 0) pen_.fg_kind = pen_.bg_kind = -1, pen_.bold = pen_.reverse = false;
    else if (v == 1) pen_.bold = true;
    else if (v == 22) pen_.bold = false;
    else if (v == 7) pen_.reverse = true;
    else if (v == 27) pen_.reverse = false;
    else if (v >= 30 && v <= 37) pen_.fg_kind = 0, pen_.fg = uint32_t(v - 30);
    else if (v >= 90 && v <= 97) pen_.fg_kind = 0, pen_.fg = uint32_t(v - 90 + 8);
    else if (v >= 40 && v <= 47) pen_.bg_kind = 0, pen_.bg = uint32_t(v - 40);
    else if (v >= 100 && v <= 107) pen_.bg_kind = 0, pen_.bg = uint32_t(v - 100 + 8);
    else if (v == 39) pen_.fg_kind = -1;
    else if (v == 49) pen_.bg_kind = -1;
    else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
      (v == 38 ? pen_.fg_kind : pen_.bg_kind) = 1;
      (v == 38 ? pen_.fg : pen_.bg) = uint32_t(p[k + 2]);
      // Steps over the arguments just used; otherwise the 1 in "38;5;1" would be read again as
      // bold.
      k += 2;
    } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
      (v == 38 ? pen_.fg_kind : pen_.bg_kind) = 2;
      (v == 38 ? pen_.fg : pen_.bg) = uint32_t(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
      // Likewise for RGB: in "38;2;255;0;0" a zero component would otherwise reset the pen.
      k += 4;
    }
  }
}

// Paints at the pen position (x, band) and lets the image grow to fit what is painted. It stores
// nothing and returns false when there is no 'q' or when a repeat count ends the data.
bool TerminalScreen::sixel(const std::string& body) {
  const size_t q = body.find('q');
  if (q == std::string::npos) return false;
  TerminalImage image;
  image.row = row_;
  image.column = column_;
  std::map<int, uint32_t> colours;
  uint32_t colour = 0;
  int x = 0, band = 0;
  auto set = [&](int px, int bits) {
    // Bit 0 is the top pixel of the band. Only set bits enlarge the image, so blank sixels move x
    // without widening it.
    for (int b = 0; b < 6; ++b) {
      if (!(bits & (1 << b))) continue;
      const int py = band * 6 + b;
      if (px >= image.width || py >= image.height) {
        const int w = std::max(image.width, px + 1), h = std::max(image.height, py + 1);
        // The filler 0xFF000000 lies outside the 24-bit colours, which tells a pixel never painted
        // from one painted black (0).
        std::vector<uint32_t> grown(size_t(w) * size_t(h), 0xFF000000u);
        for (int y = 0; y < image.height; ++y)
          for (int xx = 0; xx < image.width; ++xx)
            grown[size_t(y) * size_t(w) + size_t(xx)] = image.pixels[size_t(y) * size_t(image.width) + size_t(xx)];
        image.pixels.swap(grown);
        image.width = w;
        image.height = h;
      }
      image.pixels[size_t(py) * size_t(image.width) + size_t(px)] = colour;
    }
  };
  for (size_t i = q + 1; i < body.size();) {
    const char c = body[i];
    if (c == '"') {  // raster attributes: skip the numbers
      ++i;
      while (i < body.size() && (std::isdigit(static_cast<unsigned char>(body[i])) || body[i] == ';')) ++i;
    } else if (c == '#') {
      size_t end = i + 1;
      while (end < body.size() && (std::isdigit(static_cast<unsigned char>(body[end])) || body[end] == ';')) ++end;
      const std::vector<int> p = numbers(body.substr(i + 1, end - i - 1));
      if (p.size() >= 5 && p[1] == 2) {
        // Percent to 0..255, rounded: 50 gives (12750 + 50) / 100 = 128.
        auto pct = [](int v) { return uint32_t((v * 255 + 50) / 100); };
        colours[p[0]] = pct(p[2]) << 16 | pct(p[3]) << 8 | pct(p[4]);
      }
      // A definition also selects its colour; a number not defined in this image paints black.
      colour = colours.count(p[0]) ? colours[p[0]] : 0;
      i = end;
    } else if (c == '!') {
      size_t end = i + 1;
      while (end < body.size() && std::isdigit(static_cast<unsigned char>(body[end]))) ++end;
      const int count = std::atoi(body.substr(i + 1, end - i - 1).c_str());
      if (end >= body.size()) return false;
      // '?' becomes 0, no pixel, and '~' becomes 63, all six.
      const int bits = body[end] - '?';
      for (int k = 0; k < count; ++k) set(x++, bits);
      i = end + 1;
    } else if (c == '$') {
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++i;
    } else if (c >= '?' && c <= '~') {
      set(x++, c - '?');
      ++i;
    } else {
      ++i;
    }
  }
  images_.push_back(std::move(image));
  return true;
}

// Gathers chunks in the kitty_ members until one comes without m=1, then builds the image from the
// first chunk's keys and the joined data. The image takes the cursor position at that last chunk.
bool TerminalScreen::kitty(const std::string& body) {
  const size_t semicolon = body.find(';');
  const std::string control = body.substr(1, semicolon == std::string::npos ? std::string::npos : semicolon - 1);
  const std::string data = semicolon == std::string::npos ? "" : body.substr(semicolon + 1);
  std::map<std::string, std::string> keys;
  std::istringstream in(control);
  std::string pair;
  while (std::getline(in, pair, ',')) {
    const size_t eq = pair.find('=');
    if (eq != std::string::npos) keys[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  if (keys["a"] == "d") {
    ++kitty_deletions_;
    return true;
  }
  // Only the first chunk's keys are kept, as later ones need carry no size or format.
  if (kitty_control_.empty()) kitty_control_ = control;
  kitty_data_ += base64_decode(data);  // each chunk is encoded on its own
  // The 4 counts "ESC _" and "ESC \", which feed strips from the body.
  kitty_encoded_ += body.size() + 4;
  if (keys["m"] == "1") return true;
  std::map<std::string, std::string> first;
  std::istringstream fin(kitty_control_);
  while (std::getline(fin, pair, ',')) {
    const size_t eq = pair.find('=');
    if (eq != std::string::npos) first[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  TerminalImage image;
  image.kitty = true;
  image.control = kitty_control_;
  image.row = row_;
  image.column = column_;
  image.width = std::atoi(first["s"].c_str());
  image.height = std::atoi(first["v"].c_str());
  image.encoded_bytes = kitty_encoded_;
  const int format = std::atoi(first["f"].c_str());
  std::string raw = kitty_data_;
  // Cleared before the checks below, so a refused image leaves nothing behind for the next one.
  kitty_data_.clear();
  kitty_control_.clear();
  kitty_encoded_ = 0;
  const size_t step = format == 24 ? 3 : 4;
  if (first["o"] == "z") {
    // Sized to exactly what width, height and format require; data that inflates to more or less
    // is refused. The clamps stop a negative size from turning into a huge allocation.
    std::string inflated(size_t(std::max(0, image.width)) * size_t(std::max(0, image.height)) * step, '\0');
    uLongf size = uLongf(inflated.size());
    if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                   uLong(raw.size())) != Z_OK || size != inflated.size())
      return false;
    raw.swap(inflated);
  }
  if (image.width <= 0 || image.height <= 0 || raw.size() < size_t(image.width) * size_t(image.height) * step)
    return false;
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    // With four bytes per pixel the alpha byte is stepped over and not kept.
    const auto* p = reinterpret_cast<const uint8_t*>(raw.data() + i * step);
    image.pixels[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  images_.push_back(std::move(image));
  return true;
}

bool TerminalScreen::iterm(const std::string& body) {
  const size_t colon = body.find(':');
  if (body.rfind("1337;File=", 0) != 0 || colon == std::string::npos) return false;
  TerminalImage image;
  image.iterm = true;
  image.row = row_;
  image.column = column_;
  // 10 is the length of "1337;File=", so control holds the arguments up to the colon.
  image.control = body.substr(10, colon - 10);
  // The 3 counts "ESC ]" and a closing BEL.
  image.encoded_bytes = body.size() + 3;
  const std::string png = base64_decode(body.substr(colon + 1));
  png_image decoded;
  // libpng's simplified API needs the structure zeroed and its version set before reading begins.
  std::memset(&decoded, 0, sizeof decoded);
  decoded.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&decoded, png.data(), png.size())) return false;
  // Set between begin and finish, so libpng converts whatever the PNG holds to three bytes per
  // pixel.
  decoded.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(decoded));
  // The result is held so that the image is freed on failure too.
  const bool ok = png_image_finish_read(&decoded, nullptr, rgb.data(), 0, nullptr) != 0;
  image.width = int(decoded.width);
  image.height = int(decoded.height);
  png_image_free(&decoded);
  if (!ok) return false;
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  images_.push_back(std::move(image));
  return true;
}

// Nothing of a cut-off sequence is remembered between calls: it returns false at once, so each
// sequence must arrive whole. An image that is refused also makes the result false, but the bytes
// after it are still read.
bool TerminalScreen::feed(const std::string& bytes) {
  bool ok = true;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B && i + 1 < bytes.size()) {
      const char kind = bytes[i + 1];
      if (kind == '7') {
        saved_row_ = row_, saved_column_ = column_, saved_pen_ = pen_;
        i += 2;
      } else if (kind == '8') {
        row_ = saved_row_, column_ = saved_column_, pen_ = saved_pen_;
        i += 2;
      } else if (kind == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end >= bytes.size()) return false;
        const std::string p = bytes.substr(i + 2, end - i - 2);
        if (bytes[end] == 'H') {
          const std::vector<int> n = numbers(p);
          // Positions count from 1 and a 0 or missing one means 1: "5;10" gives row 4, column 9.
          // There is no upper clamp, as put drops what lies off the grid.
          row_ = std::max(1, n[0]) - 1;
          column_ = n.size() > 1 ? std::max(1, n[1]) - 1 : 0;
        } else if (bytes[end] == 'm') {
          sgr(p);
        }
        i = end + 1;
      } else if (kind == 'P' || kind == '_') {
        const size_t end = bytes.find("\x1B\\", i + 2);
        if (end == std::string::npos) return false;
        const std::string body = bytes.substr(i + 2, end - i - 2);
        // The call stands before "&& ok" so that an earlier failure does not skip this image.
        if (kind == 'P') ok = sixel(body) && ok;
        else if (!body.empty() && body[0] == 'G') ok = kitty(body) && ok;
        i = end + 2;
      } else if (kind == ']') {  // an operating-system command, to BEL or ST
        const size_t bel = bytes.find('\a', i + 2), st = bytes.find("\x1B\\", i + 2);
        // npos is the largest size_t, so the minimum is whichever terminator comes first, and npos
        // only if neither is found.
        const size_t end = std::min(bel, st);
        if (end == std::string::npos) return false;
        const std::string body = bytes.substr(i + 2, end - i - 2);
        if (body.rfind("1337;", 0) == 0) ok = iterm(body) && ok;
        i = end + (end == bel ? 1 : 2);
      } else {
        i += 2;
      }
      continue;
    }
    char32_t u;
    const int n = pc::utf8_decode(bytes.data() + i, bytes.size() - i, &u);
    // Advances at least one byte, so undecodable input cannot stall the loop.
    i += size_t(n > 0 ? n : 1);
    // Control characters are dropped; a carriage return or line feed does not move the cursor.
    if (u >= 0x20) put(u);
  }
  return ok;
}
