// The terminal's character set: when UTF-8 is written, and the ASCII and
// line-drawing stand-ins for code page 437 where it is not.
#include <gtest/gtest.h>

#include "pc/terminal/character_set.h"

namespace {

using pc::terminal::acs_letter;
using pc::terminal::nearest_ascii;
using pc::terminal::utf8_wanted;

TEST(TerminalCharacterSet, Utf8WhereTheLocaleOrTheUserSaysSo) {
  struct Case {
    const char* codeset;
    const char* forced;  // CORVANE_UTF8
    bool utf8;
  };
  // Forcing can only add UTF-8: "1" turns it on for an ASCII locale, while "0" does not turn it
  // off where the codeset is UTF-8.
  const Case cases[] = {
      {"UTF-8", nullptr, true},          {"ANSI_X3.4-1968", nullptr, false}, {"ISO-8859-1", nullptr, false},
      {"ANSI_X3.4-1968", "1", true},     {"ISO-8859-1", "0", false},         {"ANSI_X3.4-1968", "", false},
      {"UTF-8", "0", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8_wanted(c.codeset, c.forced), c.utf8) << c.codeset << " " << (c.forced ? c.forced : "unset");
}

TEST(TerminalCharacterSet, EveryCharacterHasAnAsciiStandInAndFramesTheirLineDrawing) {
  // The counter is an int because a uint8_t would wrap after 255 and never end the loop.
  for (int c = 0; c < 256; ++c) {
    const char a = nearest_ascii(uint8_t(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "code " << c;
    if (c >= 0x20 && c < 0x7F) {
      EXPECT_EQ(a, char(c));
    }
    const char acs = acs_letter(uint8_t(c));
    EXPECT_EQ(acs != 0, c >= 0xB3 && c <= 0xDA) << "code " << c;
  }
  struct Case {
    uint8_t c;
    char ascii, acs;
  };
  const Case cases[] = {
      {0x82, 'e', 0},   {0x8E, 'A', 0},   {0xE1, 'B', 0},   {0xE4, 'S', 0},   {0xF8, 'o', 0},
      {0x1A, '>', 0},   {0x18, '^', 0},   {0xDB, '#', 0},   {0xB0, '#', 0},   {0xFF, ' ', 0},
      {0xC4, '-', 'q'}, {0xCD, '-', 'q'}, {0xB3, '|', 'x'}, {0xBA, '|', 'x'}, {0xDA, '+', 'l'},
      {0xC9, '+', 'l'}, {0xBF, '+', 'k'}, {0xBB, '+', 'k'}, {0xC0, '+', 'm'}, {0xC8, '+', 'm'},
      {0xD9, '+', 'j'}, {0xBC, '+', 'j'}, {0xC3, '+', 't'}, {0xB4, '+', 'u'}, {0xC2, '+', 'w'},
      {0xC1, '+', 'v'}, {0xC5, '+', 'n'}, {0xCE, '+', 'n'},
  };
  for (const Case& c : cases) {
    // The cast makes a failure print the code as a number instead of a raw character.
    EXPECT_EQ(nearest_ascii(c.c), c.ascii) << "code " << int(c.c);
    EXPECT_EQ(acs_letter(c.c), c.acs) << "code " << int(c.c);
  }
}

}  // namespace
