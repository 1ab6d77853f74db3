// SDL key presses as PC key codes: the function keys, cursor and editing keys
// (grey or on the keypad) with Shift, Ctrl and Alt, the keypad by the NumLock
// state, Ctrl and Alt with the character keys. Plain characters come as SDL text
// input and are taken through code page 437. Values are SDL's (SDL_Keycode,
// SDL_Scancode, SDL_Keymod), passed as plain integers.
#pragma once

#include <cstdint>

namespace pc::window {

struct KeyPress {
  int32_t keycode;    // SDL_Keycode: the key's symbol in the keyboard layout
  int scancode;       // SDL_Scancode: the key's place
  uint16_t modifiers; // SDL_Keymod, NumLock included
};

struct KeyMeaning {
  uint16_t code;    // the PC key code, 0 when the press gives none of its own
  bool drops_text;  // the text input this press also makes is no key of its own
};

// What a key press is on the PC. A press of a plain character key gives code 0
// and keeps its text: the character arrives as text input, in the layout's
// meaning. Every other press gives its code (or none) and drops its text.
KeyMeaning pc_key_of(const KeyPress& press);

// The PC key code of one character of text input, 0 when code page 437 has none.
uint16_t pc_key_of_text(char32_t character);

}  // namespace pc::window
