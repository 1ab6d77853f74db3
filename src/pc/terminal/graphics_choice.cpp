// The choice of graphics for a terminal. Images come first (kitty, then iTerm2,
// then sixels), then the finest symbols the terminal's font is known to have:
// braille everywhere but the Linux console, whose font has half blocks only;
// a terminal without UTF-8 gets half blocks drawn as '#'.
#include "pc/terminal/graphics_choice.h"

#include <chafa.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace pc::terminal {

TerminalTraits detect_terminal_traits(bool utf8, int curses_colours) {
  TerminalTraits t;
  t.utf8 = utf8;
  t.curses_colours = curses_colours;
  ChafaTermDb* db = chafa_term_db_get_default();
  ChafaTermInfo* info = chafa_term_db_detect(db, environ);
  if (info) {
    t.kitty = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
    t.iterm = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE);
    t.sixel = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
    t.direct_colour = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT);
    chafa_term_info_unref(info);
  }
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    t.direct_colour = true;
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

// A terminal that shows images has 256 colours at least, whatever its terminfo
// says (xterm's "xterm" names 8): the texts over the image are then in the
// image's colours (sixels come in the same 240 fixed colours); kitty and iTerm2
// have direct colour.
static GraphicsChoice with_image_colours(GraphicsChoice c) {
  if (c.kind == GraphicsKind::kKitty || c.kind == GraphicsKind::kIterm) c.depth = ColourDepth::kDirect;
  else if (c.kind == GraphicsKind::kSixel) c.depth = ColourDepth::k256;
  return c;
}

GraphicsChoice choose_graphics(const char* forced, const TerminalTraits& traits, bool sixel_reported) {
  GraphicsChoice c;
  c.depth = traits.direct_colour ? ColourDepth::kDirect
            : traits.curses_colours >= 256 ? ColourDepth::k256
                                           : ColourDepth::k16;
  c.symbols = traits.linux_console || !traits.utf8 ? SymbolSet::kHalfBlocks : SymbolSet::kBraille;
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
  };
  if (forced) {
    for (const Forced& f : kForced) {
      if (std::strcmp(forced, f.name) != 0) continue;
      c.kind = f.kind;
      if (f.kind == GraphicsKind::kSymbols) c.symbols = traits.utf8 ? f.symbols : SymbolSet::kHalfBlocks;
      return with_image_colours(c);
    }
  }
  if (traits.kitty) c.kind = GraphicsKind::kKitty;
  else if (traits.iterm) c.kind = GraphicsKind::kIterm;
  else if (traits.sixel || (sixel_reported && !traits.linux_console)) c.kind = GraphicsKind::kSixel;
  return with_image_colours(c);
}

}  // namespace pc::terminal
