// The choice of graphics for a terminal. Images come first (kitty, then iTerm2,
// then sixels), then the finest symbols the terminal's font is known to have:
// braille everywhere but the Linux console, whose font has half blocks only;
// a terminal without UTF-8 gets ASCII symbols. The colours follow what the
// terminal says of itself (COLORTERM, terminfo), not what its name suggests.
#include "pc/terminal/graphics_choice.h"

#include <chafa.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace pc::terminal {

TerminalTraits detect_terminal_traits(bool utf8, int curses_colours, bool terminfo_direct) {
  TerminalTraits t;
  t.utf8 = utf8;
  t.curses_colours = curses_colours;
  ChafaTermDb* db = chafa_term_db_get_default();
  ChafaTermInfo* info = chafa_term_db_detect(db, environ);
  if (info) {
    t.kitty = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
    t.iterm = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE);
    t.sixel = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
    chafa_term_info_unref(info);
  }
  // chafa's database gives every xterm-256color direct colour, which GNU screen
  // and many terminals behind ssh do not have: only the terminal's word counts.
  const char* colorterm = std::getenv("COLORTERM");
  t.direct_colour = terminfo_direct || (colorterm && (std::strcmp(colorterm, "truecolor") == 0 ||
                                                      std::strcmp(colorterm, "24bit") == 0));
  const char* no_color = std::getenv("NO_COLOR");
  t.no_colour = no_color && *no_color;
  const char* term = std::getenv("TERM");
  t.linux_console = term && std::strcmp(term, "linux") == 0;
  return t;
}

bool da1_reports_sixel(const std::string& reply) {
  const size_t start = reply.find("\x1B[?");
  if (start == std::string::npos) return false;
  const size_t end = reply.find('c', start);
  if (end == std::string::npos) return false;
  // The attributes are the numbers after the first (the terminal's class).
  int field = 0, value = 0;
  bool digits = false;
  for (size_t i = start + 3; i <= end; ++i) {
    const char ch = reply[i];
    if (ch >= '0' && ch <= '9') {
      value = value * 10 + (ch - '0');
      digits = true;
      continue;
    }
    if (ch != ';' && ch != 'c') return false;
    if (digits && field > 0 && value == 4) return true;
    ++field;
    value = 0;
    digits = false;
  }
  return false;
}

bool should_ask_device_attributes(const char* forced, const TerminalTraits& traits) {
  if (forced && *forced) return false;
  return !traits.kitty && !traits.iterm && !traits.sixel && !traits.linux_console && traits.utf8;
}

const char* name_of(GraphicsKind kind) {
  switch (kind) {
    case GraphicsKind::kSymbols: return "symbols";
    case GraphicsKind::kSixel: return "sixel";
    case GraphicsKind::kKitty: return "kitty";
    case GraphicsKind::kIterm: return "iterm";
  }
  return "symbols";
}

ColourDepth colour_depth_of(const TerminalTraits& traits) {
  if (traits.no_colour || traits.curses_colours < 8) return ColourDepth::kNone;
  if (traits.direct_colour) return ColourDepth::kDirect;
  if (traits.curses_colours >= 256) return ColourDepth::k256;
  return traits.curses_colours >= 16 ? ColourDepth::k16 : ColourDepth::k8;
}

GraphicsChoice choose_graphics(const char* forced, const TerminalTraits& traits, bool sixel_reported) {
  GraphicsChoice c;
  c.depth = colour_depth_of(traits);
  c.symbols = !traits.utf8 ? SymbolSet::kAscii : traits.linux_console ? SymbolSet::kHalfBlocks : SymbolSet::kBraille;
  struct Forced {
    const char* name;
    GraphicsKind kind;
    SymbolSet symbols;
  };
  static constexpr Forced kForced[] = {
      {"sixel", GraphicsKind::kSixel, SymbolSet::kBraille},
      {"kitty", GraphicsKind::kKitty, SymbolSet::kBraille},
      {"iterm", GraphicsKind::kIterm, SymbolSet::kBraille},
      {"symbols", GraphicsKind::kSymbols, SymbolSet::kBraille},
      {"braille", GraphicsKind::kSymbols, SymbolSet::kBraille},
      {"sextants", GraphicsKind::kSymbols, SymbolSet::kSextants},
      {"quadrants", GraphicsKind::kSymbols, SymbolSet::kQuadrants},
      {"halfblocks", GraphicsKind::kSymbols, SymbolSet::kHalfBlocks},
      {"ascii", GraphicsKind::kSymbols, SymbolSet::kAscii},
  };
  if (forced) {
    for (const Forced& f : kForced) {
      if (std::strcmp(forced, f.name) != 0) continue;
      c.kind = f.kind;
      if (f.kind == GraphicsKind::kSymbols) c.symbols = traits.utf8 ? f.symbols : SymbolSet::kAscii;
      return c;
    }
  }
  if (traits.kitty) c.kind = GraphicsKind::kKitty;
  else if (traits.iterm) c.kind = GraphicsKind::kIterm;
  else if (traits.sixel || (sixel_reported && !traits.linux_console)) c.kind = GraphicsKind::kSixel;
  return c;
}

}  // namespace pc::terminal
