// The window's key presses as PC key codes: function keys with every modifier,
// grey keys, the keypad by NumLock and Shift, Ctrl and Alt with character keys,
// and the presses whose character comes as text.
#include <SDL.h>
#include <gtest/gtest.h>

#include "pc/window/window_keys.h"

namespace {

using pc::window::KeyPress;
using pc::window::pc_key_of;

// One press and the meaning expected of it. Rows are independent, so one can be added anywhere,
// and the name only labels a failure.
struct KeyCase {
  const char* name;
  SDL_Keycode keycode;
  SDL_Scancode scancode;
  // SDL modifier bits, ORed together. Lock states count as bits too, so NumLock can accompany a
  // press that it must not change.
  uint16_t modifiers;
  // A character sits in the low byte; a key without one has a zero low byte and its number in the
  // high byte. Shift-F1 is 0x5400, so Shift-F10, nine keys on, is 0x5D00.
  uint16_t code;     // 0: the press gives none of its own
  // True when text arriving with the press must be ignored, or keypad 4 with NumLock would count
  // twice, as a code and as text. It is also true for some presses without a code, such as Shift
  // alone.
  bool drops_text;
};

// Being a constant, it can be ORed with other modifiers inside the braces below, where narrowing
// int to uint16_t is allowed only for constants that fit.
constexpr uint16_t kNum = KMOD_NUM;

// Some rows matter as pairs. Right Alt acts as Alt on F10 (0x7100) but leaves Q to its text, since
// layouts use it to type characters. Ctrl with a letter gives its place in the alphabet, Z being
// 26 or 0x1A, with or without Shift. Ctrl-2 is 0x0300 rather than 0, which would read as no code.
const KeyCase kCases[] = {
    {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, 0x3B00, true},
    {"Shift-F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT, 0x5400, true},
    {"Ctrl-F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_RCTRL, 0x5E00, true},
    {"Alt-F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LALT, 0x6800, true},
    {"right Alt-F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_RALT, 0x7100, true},
    {"Shift-F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_RSHIFT | kNum, 0x5D00, true},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, 0, 0x8600, true},
    {"grey Left", SDLK_LEFT, SDL_SCANCODE_LEFT, kNum, 0x4B00, true},
    {"grey Ctrl-Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, 0x7300, true},
    {"grey Ctrl-Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_LCTRL, 0x8D00, true},
    {"grey Ctrl-Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LCTRL, 0x9100, true},
    {"grey Shift-Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LSHIFT, 0x4D00, true},
    {"grey Home", SDLK_HOME, SDL_SCANCODE_HOME, 0, 0x4700, true},
    {"grey Ctrl-Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LCTRL, 0x7700, true},
    {"grey Ctrl-PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LCTRL, 0x8400, true},
    {"grey Del", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 0x5300, true},
    {"grey Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 0x5200, true},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 0x000D, true},
    {"Ctrl-Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, 0x000A, true},
    {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0x001B, true},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 0x0008, true},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, 0x0009, true},
    {"Shift-Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00, true},
    // The keypad: NumLock gives digits, Shift turns it around, Ctrl keeps the cursor key.
    {"keypad 4 with NumLock", SDLK_KP_4, SDL_SCANCODE_KP_4, kNum, '4', true},
    {"keypad 4 without NumLock", SDLK_KP_4, SDL_SCANCODE_KP_4, 0, 0x4B00, true},
    {"Shift keypad 4 without NumLock", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_LSHIFT, '4', true},
    {"Shift keypad 4 with NumLock", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_LSHIFT | kNum, 0x4B00, true},
    {"Ctrl keypad 6", SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_LCTRL | kNum, 0x7400, true},
    {"keypad 8 without NumLock", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, 0x4800, true},
    {"keypad 2 with NumLock", SDLK_KP_2, SDL_SCANCODE_KP_2, kNum, '2', true},
    {"keypad 7 without NumLock", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, 0x4700, true},
    {"keypad 3 without NumLock", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, 0x5100, true},
    {"keypad 0 without NumLock", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, 0x5200, true},
    {"keypad . without NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, 0x5300, true},
    {"keypad . with NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, kNum, '.', true},
    {"keypad 5 without NumLock", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, 0, true},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, kNum, 0x000D, true},
    {"keypad +", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, '+', true},
    {"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, kNum, '/', true},
    // Character keys: Ctrl and Alt make codes, alone or with Shift their text counts.
    {"Ctrl-A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, 0x0001, true},
    {"Ctrl-Shift-Z", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT, 0x001A, true},
    {"Ctrl-[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, 0x001B, true},
    {"Ctrl-2", SDLK_2, SDL_SCANCODE_2, KMOD_LCTRL, 0x0300, true},
    {"Alt-A", SDLK_a, SDL_SCANCODE_A, KMOD_LALT, 0x1E00, true},
    {"Alt-Q", SDLK_q, SDL_SCANCODE_Q, KMOD_LALT, 0x1000, true},
    {"Alt-1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, 0x7800, true},
    {"a", SDLK_a, SDL_SCANCODE_A, kNum, 0, false},
    {"Shift-a", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, 0, false},
    {"AltGr-q (a character in many layouts)", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, 0, false},
    {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 0, false},
    {"a letter beyond ASCII", 0xE9, SDL_SCANCODE_2, 0, 0, false},
    {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0, true},
};

// The checks do not stop at a failure, so one run reports every wrong row by name.
TEST(WindowKeys, PressesGiveThePcCodes) {
  for (const KeyCase& c : kCases) {
    const pc::window::KeyMeaning meaning =
        pc_key_of(KeyPress{c.keycode, int(c.scancode), c.modifiers});
    EXPECT_EQ(meaning.code, c.code) << c.name;
    // Only this check tells keypad 5 without NumLock from a plain "a": both have code 0, but the
    // first must swallow its text.
    EXPECT_EQ(meaning.drops_text, c.drops_text) << c.name;
  }
}

// Covers the other route, for characters that arrive as text because their press gave no code.
TEST(WindowKeys, TextGoesThroughCodePage437) {
  EXPECT_EQ(pc::window::pc_key_of_text(U'a'), 'a');
  // The code point is 0xE9, so passing the value through unchanged would fail here, though it
  // works for ASCII.
  EXPECT_EQ(pc::window::pc_key_of_text(U'\u00E9'), 0x82);  // é
  // This code point exceeds a byte; cutting it to the low byte would give 0xA3, a different
  // character.
  EXPECT_EQ(pc::window::pc_key_of_text(U'\u03A3'), 0xE4);  // capital sigma
  // Zero means no key, as in the table above, not a substitute character.
  EXPECT_EQ(pc::window::pc_key_of_text(U'\u20AC'), 0);     // the euro sign has no code
}

}  // namespace
