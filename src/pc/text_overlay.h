// Text pages over a graphics screen: what the window library and the help
// viewer write on the active text page while a graph is shown stands over the
// graph's text layer, the raster under it untouched.
#pragma once

#include "pc/backend.h"

namespace pc {

// A text page cleared for a graphics mode holds this cell: nothing over the graph.
constexpr Cell kSeeThroughCell{0, 0};

// Puts the page's written cells (character not 0) over the text layer of the
// graphics screen `s`, their attributes turned into palette indices (foreground
// in the low nibble, background in the high one) for a mode of `colours`
// colours; the page's last row on the layer's last row. `s` then points at the
// composed cells, and its page_cells mark those the page wrote. False, and `s`
// unchanged, when the page holds nothing.
bool overlay_text_page(Screen* s, const Cell* page, bool blink, int colours);

}  // namespace pc
