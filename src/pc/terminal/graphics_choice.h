// How a terminal is to show the raster: a sixel, kitty or iTerm2 image where it
// has one, otherwise symbol cells (braille, sextants, quadrants or half blocks),
// and in how many colours. CORVANE_GRAPHICS=sixel|kitty|iterm|symbols|braille|
// sextants|quadrants|halfblocks forces one; otherwise chafa's terminal database
// reads the environment, and the terminal's device attributes (DA1) tell of sixels.
#pragma once

#include <string>

#include "pc/terminal/symbol_raster.h"

namespace pc::terminal {

enum class GraphicsKind { kSymbols, kSixel, kKitty, kIterm };
enum class ColourDepth { k16, k256, kDirect };

struct GraphicsChoice {
  GraphicsKind kind = GraphicsKind::kSymbols;
  SymbolSet symbols = SymbolSet::kBraille;
  ColourDepth depth = ColourDepth::k256;
  bool operator==(const GraphicsChoice&) const = default;
};

// What the terminal database and the environment tell, before asking the terminal.
struct TerminalTraits {
  bool kitty = false, sixel = false, iterm = false;  // image protocols it knows of
  bool direct_colour = false;                         // 24-bit colour
  bool linux_console = false;                         // TERM=linux: its font has no braille
  bool utf8 = true;
  int curses_colours = 256;                           // what terminfo says
};

// Reads the environment (TERM, COLORTERM, TERM_PROGRAM...) through chafa's database.
TerminalTraits detect_terminal_traits(bool utf8, int curses_colours);

// True when a DA1 reply ("ESC [ ? 6 2 ; 4 ; 2 2 c") lists attribute 4, sixel graphics.
bool da1_reports_sixel(const std::string& reply);

// Whether the terminal should be asked for its device attributes: only when the
// choice is not forced and nothing better than sixels is known.
bool should_ask_device_attributes(const char* forced, const TerminalTraits& traits);

// The choice: `forced` is CORVANE_GRAPHICS (null when unset; an unknown value is
// ignored); `sixel_reported` what DA1 said.
GraphicsChoice choose_graphics(const char* forced, const TerminalTraits& traits, bool sixel_reported);

const char* name_of(GraphicsKind kind);

}  // namespace pc::terminal
