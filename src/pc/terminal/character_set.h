// The terminal's character set, as the locale gives it: UTF-8 where the locale's
// codeset is UTF-8 (or CORVANE_UTF8=1 says the terminal has it), otherwise ASCII
// with the line drawing of the terminal's alternate character set (ncurses ACS)
// for the frames, and every other code page 437 character by its nearest ASCII.
#pragma once

#include <cstdint>

namespace pc::terminal {

// Whether to write UTF-8: the locale's codeset is "UTF-8", or `forced`
// (CORVANE_UTF8) is "1".
bool utf8_wanted(const char* codeset, const char* forced);

// The printable ASCII character nearest to a code page 437 character: letters
// without their accents, arrows as < > ^ v, frames as + - |, blocks as #.
char nearest_ascii(uint8_t c);

// The ACS letter (VT100 line drawing: q - x | l k m j corners, t u v w n
// junctions) of a box-drawing character of code page 437, single and double
// lines alike; 0 for any other character.
char acs_letter(uint8_t c);

}  // namespace pc::terminal
