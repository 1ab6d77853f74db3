// The key presses of the window by their SDL symbol and place. The PC's codes of
// the named keys and of Alt with a character key are the tables the terminal's
// decoder uses too (pc/terminal/key_decoder.h, which knows no terminal).
#include "pc/window/window_keys.h"

#include <SDL.h>

#include "pc/codepage.h"
#include "pc/terminal/key_decoder.h"

namespace pc::window {
namespace {

using terminal::NamedKey;

struct NamedKeyOf {
  int32_t keycode;
  NamedKey key;
};

// The grey keys and the others whose symbol names them.
constexpr NamedKeyOf kNamedKeys[] = {
    {SDLK_F1, NamedKey::kF1},         {SDLK_F2, NamedKey::kF2},       {SDLK_F3, NamedKey::kF3},
    {SDLK_F4, NamedKey::kF4},         {SDLK_F5, NamedKey::kF5},       {SDLK_F6, NamedKey::kF6},
    {SDLK_F7, NamedKey::kF7},         {SDLK_F8, NamedKey::kF8},       {SDLK_F9, NamedKey::kF9},
    {SDLK_F10, NamedKey::kF10},       {SDLK_F11, NamedKey::kF11},     {SDLK_F12, NamedKey::kF12},
    {SDLK_UP, NamedKey::kUp},         {SDLK_DOWN, NamedKey::kDown},   {SDLK_LEFT, NamedKey::kLeft},
    {SDLK_RIGHT, NamedKey::kRight},   {SDLK_HOME, NamedKey::kHome},   {SDLK_END, NamedKey::kEnd},
    {SDLK_PAGEUP, NamedKey::kPageUp}, {SDLK_PAGEDOWN, NamedKey::kPageDown},
    {SDLK_INSERT, NamedKey::kInsert}, {SDLK_DELETE, NamedKey::kDelete},
    {SDLK_TAB, NamedKey::kTab},       {SDLK_RETURN, NamedKey::kEnter},
    {SDLK_BACKSPACE, NamedKey::kBackspace}, {SDLK_ESCAPE, NamedKey::kEscape},
};

// The keypad keys that are a cursor or editing key without NumLock, and their
// character with it.
struct KeypadKey {
  int scancode;
  NamedKey key;
  char ch;
};

constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, NamedKey::kHome, '7'},     {SDL_SCANCODE_KP_8, NamedKey::kUp, '8'},
    {SDL_SCANCODE_KP_9, NamedKey::kPageUp, '9'},   {SDL_SCANCODE_KP_4, NamedKey::kLeft, '4'},
    {SDL_SCANCODE_KP_6, NamedKey::kRight, '6'},    {SDL_SCANCODE_KP_1, NamedKey::kEnd, '1'},
    {SDL_SCANCODE_KP_2, NamedKey::kDown, '2'},     {SDL_SCANCODE_KP_3, NamedKey::kPageDown, '3'},
    {SDL_SCANCODE_KP_0, NamedKey::kInsert, '0'},   {SDL_SCANCODE_KP_PERIOD, NamedKey::kDelete, '.'},
};

// Modifier bits as the shared tables count them.
int modifier_bits(uint16_t mod, bool right_alt_is_alt) {
  int bits = 0;
  if (mod & KMOD_SHIFT) bits |= terminal::kShift;
  if (mod & KMOD_CTRL) bits |= terminal::kCtrl;
  if ((mod & KMOD_LALT) || (right_alt_is_alt && (mod & KMOD_RALT))) bits |= terminal::kAlt;
  return bits;
}

// Ctrl with a character key: the control character the PC gives, 0 for none.
uint16_t control_code_of(int32_t keycode) {
  if (keycode >= 'a' && keycode <= 'z') return uint16_t(keycode - 'a' + 1);
  switch (keycode) {
    case '[': return 0x1B;
    case '\\': return 0x1C;
    case ']': return 0x1D;
    case '6': return 0x1E;
    case '-': return 0x1F;
    case '2': return 0x0300;  // the NUL key
    case ' ': return 0x0020;
    default: return 0;
  }
}

}  // namespace

KeyMeaning pc_key_of(const KeyPress& press) {
  const uint16_t mod = press.modifiers;
  // The right Alt is AltGr in many layouts: it makes characters, not Alt keys,
  // when it is used with a character key.
  const int bits = modifier_bits(mod, true);
  const int character_bits = modifier_bits(mod, false);

  for (const KeypadKey& k : kKeypad) {
    if (press.scancode != k.scancode) continue;
    // NumLock gives the digit, Shift turns it back; Ctrl keeps the cursor key.
    const bool digit = ((mod & KMOD_NUM) != 0) != ((mod & KMOD_SHIFT) != 0);
    if (bits & (terminal::kCtrl | terminal::kAlt)) return {terminal::pc_code_of(k.key, bits & ~terminal::kShift), true};
    if (digit) return {uint16_t(uint8_t(k.ch)), true};
    return {terminal::pc_code_of(k.key, 0), true};
  }
  switch (press.scancode) {
    case SDL_SCANCODE_KP_5: return {uint16_t((mod & KMOD_NUM) ? '5' : 0), true};
    case SDL_SCANCODE_KP_ENTER: return {terminal::pc_code_of(NamedKey::kEnter, bits), true};
    case SDL_SCANCODE_KP_DIVIDE: return {'/', true};
    case SDL_SCANCODE_KP_MULTIPLY: return {'*', true};
    case SDL_SCANCODE_KP_MINUS: return {'-', true};
    case SDL_SCANCODE_KP_PLUS: return {'+', true};
    default: break;
  }

  for (const NamedKeyOf& k : kNamedKeys)
    if (press.keycode == k.keycode) return {terminal::pc_code_of(k.key, bits), true};

  // A character key: with Ctrl its control character, with Alt its Alt code;
  // alone (or with Shift or AltGr) its text.
  if (press.keycode > 0 && press.keycode < 0x80) {
    if (character_bits & terminal::kCtrl) return {control_code_of(press.keycode), true};
    if (character_bits & terminal::kAlt) return {terminal::pc_alt_code_of(int(press.keycode)), true};
    return {0, false};
  }
  // Keys of other layouts (letters beyond ASCII) type their text; the rest
  // (modifiers alone, media keys) give nothing.
  const bool layout_character = !(press.keycode & SDLK_SCANCODE_MASK);
  return {0, !layout_character || (character_bits & (terminal::kCtrl | terminal::kAlt)) != 0};
}

uint16_t pc_key_of_text(char32_t character) {
  const int code = unicode_to_cp437(character);
  if (code <= 0 || code > 255) return 0;
  return uint16_t(code);
}

}  // namespace pc::window
