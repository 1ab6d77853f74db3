// The code page 437 table as constant data, its inverse (sorted at compile time and
// searched by halving), and the UTF-8 coder the backends use to show and read text.
#include "pc/codepage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pc {
namespace {

constexpr std::array<char32_t, 256> kCp437 = {
    // 0x00..0x1F: the glyphs the PC's character generator shows for control codes
    U'\u0020', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 0x20..0x7F: ASCII, and the house for 0x7F
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 0x80..0xAF: accented letters, currency, punctuation
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0..0xDF: shades, single and double box drawing, blocks
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0..0xFF: Greek letters and mathematical signs
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

struct Entry {
  char32_t unicode;
  uint8_t code;
};

// Characters people type or paste for a glyph the table shows differently.
constexpr Entry kLookAlikes[] = {
    {U'\u03B2', 0xE1},  // Greek beta: the PC's sharp s doubles as beta
    {U'\u03BC', 0xE6},  // Greek mu: the micro sign
    {U'\u2211', 0xE4},  // n-ary sum: capital sigma
    {U'\u2126', 0xEA},  // ohm sign: capital omega
    {U'\u2205', 0xED},  // empty set: phi
    {U'\u2208', 0xEE},  // element of: epsilon
    {U'\u03F5', 0xEE},  // lunate epsilon
    {U'\u00F0', 0xEB},  // eth: delta
    {U'\u2713', 0xFB},  // check mark: square root
};

constexpr size_t kInverseSize = 128 + 31 + 1 + 128 + std::size(kLookAlikes);

// Every Unicode character that has a code: ASCII (control codes too) as itself, the
// glyphs of 0x01..0x1F and 0x7F, the upper half, the look-alikes; sorted by Unicode.
constexpr std::array<Entry, kInverseSize> make_inverse() {
  std::array<Entry, kInverseSize> inverse{};
  size_t n = 0;
  for (int c = 0; c < 128; ++c) inverse[n++] = {char32_t(c), uint8_t(c)};
  for (int c = 1; c < 32; ++c) inverse[n++] = {kCp437[c], uint8_t(c)};
  inverse[n++] = {kCp437[0x7F], 0x7F};
  for (int c = 128; c < 256; ++c) inverse[n++] = {kCp437[c], uint8_t(c)};
  for (const Entry& e : kLookAlikes) inverse[n++] = e;
  std::sort(inverse.begin(), inverse.end(),
            [](const Entry& a, const Entry& b) { return a.unicode < b.unicode; });
  return inverse;
}

constexpr auto kInverse = make_inverse();

constexpr bool inverse_is_unique() {
  for (size_t i = 1; i < kInverse.size(); ++i)
    if (kInverse[i - 1].unicode == kInverse[i].unicode) return false;
  return true;
}
static_assert(inverse_is_unique(), "a Unicode character is listed for two codes");

}  // namespace

char32_t cp437_to_unicode(uint8_t c) { return kCp437[c]; }

int unicode_to_cp437(char32_t u) {
  if (u < 0x80) return int(u);
  const Entry* end = kInverse.data() + kInverse.size();
  const Entry* found = std::lower_bound(kInverse.data(), end, u,
                                        [](const Entry& e, char32_t v) { return e.unicode < v; });
  if (found == end || found->unicode != u) return -1;
  return found->code;
}

int utf8_encode(char32_t u, char out[4]) {
  if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = 0xFFFD;
  if (u < 0x80) {
    out[0] = char(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = char(0xC0 | (u >> 6));
    out[1] = char(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    out[0] = char(0xE0 | (u >> 12));
    out[1] = char(0x80 | ((u >> 6) & 0x3F));
    out[2] = char(0x80 | (u & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (u >> 18));
  out[1] = char(0x80 | ((u >> 12) & 0x3F));
  out[2] = char(0x80 | ((u >> 6) & 0x3F));
  out[3] = char(0x80 | (u & 0x3F));
  return 4;
}

int utf8_decode(const char* text, size_t length, char32_t* u) {
  if (length == 0) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  unsigned char lead = s[0];
  int count;
  char32_t value;
  char32_t least;  // the smallest value that needs this many bytes (no overlong forms)
  if (lead < 0x80) {
    *u = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    count = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, value = lead & 0x07, least = 0x10000;
  } else {
    *u = 0xFFFD;
    return 1;
  }
  if (length < size_t(count)) {
    *u = 0xFFFD;
    return 1;
  }
  for (int i = 1; i < count; ++i) {
    if ((s[i] & 0xC0) != 0x80) {
      *u = 0xFFFD;
      return 1;
    }
    value = (value << 6) | (s[i] & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    *u = 0xFFFD;
    return 1;
  }
  *u = value;
  return count;
}

}  // namespace pc
