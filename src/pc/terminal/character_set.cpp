// The terminal's character set: the choice of UTF-8 and the tables of ASCII
// look-alikes and alternate-character-set letters for code page 437.
#include "pc/terminal/character_set.h"

#include <cstring>

namespace pc::terminal {
namespace {

// Code page 437's characters 0x00..0x1F (faces, suits, arrows...), then 0x80..0xFF.
constexpr char kLow[33] = " oo****.#oooodd*><|!PS-|^v><L-^v";
constexpr char kHigh[129] =
    "CueaaaaceeeiiiAA"   // 0x80 C cedilla, u umlaut, e acute...
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--?" "?!<>"  // 0xA0 a acute... inverted ?, not signs, fractions, guillemets
    "###|++++++|+++++"   // 0xB0 shades, then frames
    "++++-++++++++-++"   // 0xC0
    "+++++++++++#####"   // 0xD0 frames, then blocks
    "aBGpSsutFOOd8fen"   // 0xE0 Greek letters, infinity
    "=+><()/~o..vn2# ";  // 0xF0 identical to, plus-minus... square, no-break space

// Box drawing 0xB3..0xDA: the single line's letter for both line weights.
constexpr char kAcs[0xDA - 0xB3 + 2] = "xuuukkuxkjjjk" "mvwtqnttmlvwtqnv" "vwwmmllnnjl";

}  // namespace

bool utf8_wanted(const char* codeset, const char* forced) {
  if (forced && std::strcmp(forced, "1") == 0) return true;
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

char nearest_ascii(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return char(c);
  if (c == 0x7F) return '^';  // the house
  if (c < 0x20) return kLow[c];
  return kHigh[c - 0x80];
}

char acs_letter(uint8_t c) {
  if (c < 0xB3 || c > 0xDA) return 0;
  return kAcs[c - 0xB3];
}

}  // namespace pc::terminal
