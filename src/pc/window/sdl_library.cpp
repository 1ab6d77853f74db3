// Loads libSDL2 with dlopen once and looks up the window's functions in it.
#include "pc/window/sdl_library.h"

#include <dlfcn.h>

namespace pc::window {

// Keeps the outcome of the first call in statics, so later calls get the same pointer or the same
// reason and a failed load is not tried again.
const SdlLibrary* sdl_library(const char** why) {
  static SdlLibrary library;
  static const char* failure = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
      failure = "libSDL2 cannot be loaded (Debian package libsdl2-2.0-0)";
    } else {
// Only the first missing name is reported; the lookups after it still run.
#define CORVANE_SDL_LOOK_UP(name)                                                    \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  if (!library.name && !failure) failure = "libSDL2 lacks " #name;
      CORVANE_SDL_FUNCTIONS(CORVANE_SDL_LOOK_UP)
#undef CORVANE_SDL_LOOK_UP
    }
  }
  if (why) *why = failure;
  // One missing function withholds the whole table, so callers need no null check per function.
  return failure ? nullptr : &library;
}

}  // namespace pc::window
