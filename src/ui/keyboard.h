// The keyboard module: every key the workbench reads comes through here. A ring
// of 64 key codes, hot keys dispatched before anybody else sees a key, an
// activation count, and an idle source called while waiting (the macro player).
#pragma once

#include <cstdint>

#include "ui/window.h"

// PC key codes: ordinary keys are their character, extended keys scan code x 256.
namespace key {
constexpr uint16_t kEnter = 0x000D, kEsc = 0x001B, kTab = 0x0009, kBackspace = 0x0008;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kF1 = 0x3B00, kF10 = 0x4400;
constexpr uint16_t kShiftF1 = 0x5400, kCtrlF1 = 0x5E00, kAltF1 = 0x6800, kAltF10 = 0x7100;
constexpr uint16_t kHome = 0x4700, kUp = 0x4800, kPgUp = 0x4900, kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00, kEnd = 0x4F00, kDown = 0x5000, kPgDn = 0x5100;
constexpr uint16_t kIns = 0x5200, kDel = 0x5300;
constexpr uint16_t kCtrlLeft = 0x7300, kCtrlRight = 0x7400, kCtrlEnd = 0x7500;
constexpr uint16_t kCtrlPgDn = 0x7600, kCtrlHome = 0x7700, kCtrlPgUp = 0x8400;
constexpr uint16_t kCtrlUp = 0x8D00, kCtrlDown = 0x9100;
}  // namespace key

using HotKeyHandler = void (*)(uint16_t key);
using IdleSource = void (*)(int32_t keystrokes, int32_t library_value);

uint16_t k_getkey();
int k_poll();
int k_addkey(uint16_t key);
int k_ungetkey(uint16_t key);
int k_activate(int key, HotKeyHandler handler, WindowHandle window);  // key -1: count + 1
int k_deactivate(int key, WindowHandle window);                       // key -1: count - 1
void k_setidle(IdleSource source);
void k_flush();
// Waits a little for input without taking any, as k_getkey does between its
// looks: the windows and the screen are brought up to date first. For loops
// that watch the mouse as well as the keys.
void k_wait();
uint16_t k_readraw();

// Called by k_getkey before it waits (the floating-point safe point).
using SafePoint = void (*)();
void k_set_safe_point(SafePoint check);

int32_t k_keystrokes();
// Empties the buffer and the hot-key list; count 1, no idle source, no safe
// point, keystroke count 0. Tests.
void k_reset();

// Converts the letters a..z to upper case and leaves every other key as it is.
inline uint16_t to_upper_key(uint16_t k) { return (k >= 'a' && k <= 'z') ? k - 32 : k; }
