// Code page 437 against Unicode: the glyphs of the control codes and of the
// window frames, the way back for typed text, and the UTF-8 coder.
#include "pc/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Pairs a code page byte with the code point it must show as. Both tables that use it check only
// the direction from byte to Unicode.
struct Glyph {
  uint8_t code;
  char32_t unicode;
};

TEST(Codepage, ShowsThePcGlyphs) {
  // Control codes are expected as pictures, not as controls: 0x0D shows a note, not a carriage
  // return. 0x00 and 0xFF both look blank but stay apart as space and no-break space.
  const Glyph glyphs[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x07, U'\u2022'},
      {0x0D, U'\u266A'}, {0x10, U'\u25BA'}, {0x18, U'\u2191'}, {0x1B, U'\u2190'},
      {0x1F, U'\u25BC'}, {'A', U'A'},       {'~', U'~'},       {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xA8, U'\u00BF'}, {0xB0, U'\u2591'},
      {0xDB, U'\u2588'}, {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xE4, U'\u03A3'},
      {0xE6, U'\u00B5'}, {0xF8, U'\u00B0'}, {0xFB, U'\u221A'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const Glyph& g : glyphs)
    EXPECT_EQ(pc::cp437_to_unicode(g.code), g.unicode) << "code 0x" << std::hex << int(g.code);
}

// The window frames: edges and the corners that join single and double lines.
TEST(Codepage, FrameCharactersJoinAsDrawn) {
  const Glyph frame[] = {
      {0xC4, U'\u2500'}, {0xCD, U'\u2550'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'},  // ─ ═ │ ║
      {0xDA, U'\u250C'}, {0xD5, U'\u2552'}, {0xD6, U'\u2553'}, {0xC9, U'\u2554'},  // ┌ ╒ ╓ ╔
      {0xBF, U'\u2510'}, {0xB8, U'\u2555'}, {0xB7, U'\u2556'}, {0xBB, U'\u2557'},  // ┐ ╕ ╖ ╗
      {0xD9, U'\u2518'}, {0xBE, U'\u255B'}, {0xBD, U'\u255C'}, {0xBC, U'\u255D'},  // ┘ ╛ ╜ ╝
      {0xC0, U'\u2514'}, {0xD4, U'\u2558'}, {0xD3, U'\u2559'}, {0xC8, U'\u255A'},  // └ ╘ ╙ ╚
  };
  for (const Glyph& g : frame)
    EXPECT_EQ(pc::cp437_to_unicode(g.code), g.unicode) << "code 0x" << std::hex << int(g.code);
}

TEST(Codepage, EveryCodeHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shows as a space, the glyph that 0x20 already has. With 0 included,
  // the glyph would repeat and the way back could not return both codes.
  for (int c = 1; c < 256; ++c) {
    char32_t u = pc::cp437_to_unicode(uint8_t(c));
    EXPECT_TRUE(seen.insert(u).second) << "code " << c << " repeats a glyph";
    EXPECT_EQ(pc::unicode_to_cp437(u), c) << "code " << c;
  }
}

TEST(Codepage, TypedCharactersWithAndWithoutACode) {
  struct Case {
    char32_t unicode;
    int code;
  };
  // The way back accepts more than the glyphs themselves. U+000D gives 13 although 13 shows as
  // U+266A, and Greek beta gives 0xE1, whose glyph is the sharp s. A character with no code gives
  // -1.
  const Case cases[] = {
      {U'a', 'a'},       {U'\r', 13},       {U'\u00E9', 0x82}, {U'\u2502', 0xB3},
      {U'\u03B2', 0xE1}, {U'\u03BC', 0xE6}, {U'\u2211', 0xE4},  // look-alikes
      {U'\u20AC', -1},   {U'\u4E00', -1},   {U'\U0001F600', -1}, {U'\u00C0', -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::unicode_to_cp437(c.unicode), c.code) << "U+" << std::hex << unsigned(c.unicode);
}

TEST(Codepage, Utf8Encoding) {
  struct Case {
    char32_t unicode;
    std::string bytes;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u2502', "\xE2\x94\x82"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
      {char32_t(0xD800), "\xEF\xBF\xBD"},    // a surrogate is no character
      {char32_t(0x110000), "\xEF\xBF\xBD"},  // beyond Unicode
  };
  for (const Case& c : cases) {
    // Four bytes hold the longest UTF-8 form. The bytes are compared by the returned length, so
    // the coder need not add a terminator.
    char out[4];
    int n = pc::utf8_encode(c.unicode, out);
    EXPECT_EQ(std::string(out, size_t(n)), c.bytes) << "U+" << std::hex << unsigned(c.unicode);
  }
}

TEST(Codepage, Utf8Decoding) {
  struct Case {
    std::string bytes;
    // Malformed input uses one byte, so decoding can resume right after it: for C3 41 the result
    // is U+FFFD with 1 used, and the 'A' is still there to be read next.
    int used;
    char32_t unicode;
  };
  const Case cases[] = {
      {"Az", 1, U'A'},
      {"\xC3\xA9z", 2, U'\u00E9'},
      {"\xE2\x94\x82", 3, U'\u2502'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\xC3", 1, U'\uFFFD'},               // cut short
      {"\xC3" "A", 1, U'\uFFFD'},           // no continuation byte
      {"\xC0\x80", 1, U'\uFFFD'},           // overlong form of NUL
      {"\xED\xA0\x80", 1, U'\uFFFD'},       // encoded surrogate
      {"\x80", 1, U'\uFFFD'},               // stray continuation byte
      {"\xF4\x90\x80\x80", 1, U'\uFFFD'},   // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    char32_t u = 0;
    EXPECT_EQ(pc::utf8_decode(c.bytes.data(), c.bytes.size(), &u), c.used) << c.bytes;
    EXPECT_EQ(u, c.unicode) << c.bytes;
  }
  // Empty input reports 0 bytes used, while the malformed rows above report 1, so a caller can
  // tell the end of the input from a bad byte.
  char32_t untouched = U'x';
  EXPECT_EQ(pc::utf8_decode("", 0, &untouched), 0);
}

}  // namespace
