// How a terminal is to show the raster: a sixel, kitty or iTerm2 image where it
// has one, otherwise symbol cells (braille, sextants, quadrants or half blocks),
// and in how many colours. CORVANE_GRAPHICS=sixel|kitty|iterm|symbols|braille|
// sextants|quadrants|halfblocks|ascii forces one; otherwise chafa's terminal
// database reads the environment for images, and the terminal's device
// attributes (DA1) tell of sixels. The colours are what the terminal says it has.
#pragma once

#include <string>

#include "pc/terminal/symbol_raster.h"

namespace pc::terminal {

enum class GraphicsKind { kSymbols, kSixel, kKitty, kIterm };
// kNone: no colour sequence at all (a terminal without colours, or NO_COLOR);
// k8: the eight ANSI colours, the bright ones as bold.
enum class ColourDepth { kNone, k8, k16, k256, kDirect };

struct GraphicsChoice {
  GraphicsKind kind = GraphicsKind::kSymbols;
  SymbolSet symbols = SymbolSet::kBraille;
  ColourDepth depth = ColourDepth::k256;
  bool operator==(const GraphicsChoice&) const = default;
};

// What the terminal database and the environment tell, before asking the terminal.
struct TerminalTraits {
  bool kitty = false, sixel = false, iterm = false;  // image protocols it knows of
  bool direct_colour = false;                         // 24-bit colour: COLORTERM, or terminfo's RGB or Tc
  bool no_colour = false;                             // NO_COLOR set and not empty
  bool linux_console = false;                         // TERM=linux: its font has no braille
  bool utf8 = true;
  int curses_colours = 256;                           // what terminfo says
};

// Reads the environment (TERM, TERM_PROGRAM... through chafa's database, for
// images; COLORTERM and NO_COLOR for colours); `terminfo_direct` is whether the
// terminal's description has RGB or Tc.
TerminalTraits detect_terminal_traits(bool utf8, int curses_colours, bool terminfo_direct);

// Direct colour where the terminal says it has it, else 256, 16 or 8 colours as
// terminfo counts them, and none below 8 or under NO_COLOR.
ColourDepth colour_depth_of(const TerminalTraits& traits);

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
