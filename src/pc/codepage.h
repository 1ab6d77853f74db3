// Code page 437, the PC's character set, against Unicode: the glyph each of the 256
// character codes shows on screen, the way back for typed or scripted text, and
// UTF-8 encoding and decoding. Shared by the backends; nothing here knows the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The Unicode character that shows code page 437 code `c` as the PC draws it
// (0x01..0x1F and 0x7F as their glyphs ☺ ☻ ♥ ... ⌂, 0x00 as a blank, 0xFF as a
// no-break space).
char32_t cp437_to_unicode(uint8_t c);

// The code page 437 code for Unicode character `u`, or -1 when it has none.
// ASCII (control characters too) maps to itself; a few look-alikes are accepted
// (Greek beta for the sharp s, micro sign and mu, n-ary sum and capital sigma).
int unicode_to_cp437(char32_t u);

// Writes `u` in UTF-8 into `out` and returns the byte count (1..4). A value that is
// no Unicode scalar (a surrogate, beyond U+10FFFF) is written as U+FFFD.
int utf8_encode(char32_t u, char out[4]);

// Reads one UTF-8 character from the `length` bytes at `text` into `*u` and returns
// the bytes it took (1..4). A malformed or cut sequence takes one byte and gives
// U+FFFD. Returns 0 when `length` is 0.
int utf8_decode(const char* text, size_t length, char32_t* u);

}  // namespace pc
