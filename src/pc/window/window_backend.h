// The window backend on SDL2 (pc::make_window_backend makes it for the virtual
// PC); tests and benchmarks reach its SDL window through current_window.
#pragma once

#include "pc/backend.h"

struct SDL_Window;

namespace pc::window {

// Opens the window; null when SDL finds no display (the reason on stderr
// unless `quiet`). `driver` names the one SDL video driver to try (the
// variable SDL_VIDEODRIVER still comes first); null lets SDL try its own.
Backend* open_window_backend(bool quiet, const char* driver = nullptr);

// The SDL window of the window backend in use, null when none is open.
SDL_Window* current_window();

}  // namespace pc::window
