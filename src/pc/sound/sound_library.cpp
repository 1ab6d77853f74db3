// Loads libpulse and libasound with dlopen, each once, when first asked for;
// ALSA's messages to stderr are silenced (they would land on the terminal).
#include "pc/sound/sound_library.h"

#include <dlfcn.h>

namespace pc::sound {

namespace {

// ALSA's error handler: its reasons reach the user through snd_strerror.
void quiet(const char*, int, const char*, int, const char*, ...) {}

// The caller's statics carry the outcome between calls: a failed first attempt is not repeated,
// and later calls get the same reason back.
template <typename Library>
const Library* load(const char* file, const char* package, Library* library, const char** failure,
                    bool* tried, void (*fill)(void*, Library*, const char**)) {
  if (!*tried) {
    *tried = true;
    // RTLD_NOW makes unresolved symbols fail here, not in a later call. The handle stays open
    // because the table's pointers lead into the library.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      *failure = package;
    else
      fill(handle, library, failure);
  }
  // One missing function is enough for null, so callers need not check single pointers.
  return *failure ? nullptr : library;
}

// Expands inside the fill functions and relies on their parameter names. The first missing name is
// kept: without pa_stream_drop the reason reads "a sound library lacks pa_stream_drop".
#define CORVANE_SOUND_LOOK_UP(name)                                                    \
  library->name = reinterpret_cast<decltype(library->name)>(dlsym(handle, #name)); \
  if (!library->name && !*failure) *failure = "a sound library lacks " #name;

void fill_pulse(void* handle, PulseLibrary* library, const char** failure) {
  CORVANE_PULSE_FUNCTIONS(CORVANE_SOUND_LOOK_UP)
}
void fill_alsa(void* handle, AlsaLibrary* library, const char** failure) {
  // The handler is set only after every lookup succeeded, as its own pointer could be null.
  CORVANE_ALSA_FUNCTIONS(CORVANE_SOUND_LOOK_UP)
  if (!*failure) library->snd_lib_error_set_handler(quiet);
}
#undef CORVANE_SOUND_LOOK_UP

}  // namespace

const PulseLibrary* pulse_library(const char** why) {
  static PulseLibrary library;
  static const char* failure = nullptr;
  static bool tried = false;
  const PulseLibrary* loaded = load("libpulse.so.0", "libpulse cannot be loaded (Debian package libpulse0)",
                                    &library, &failure, &tried, fill_pulse);
  // On success this writes null, clearing the caller's old value.
  if (why) *why = failure;
  return loaded;
}

const AlsaLibrary* alsa_library(const char** why) {
  static AlsaLibrary library;
  static const char* failure = nullptr;
  static bool tried = false;
  const AlsaLibrary* loaded = load("libasound.so.2", "libasound cannot be loaded (Debian package libasound2)",
                                   &library, &failure, &tried, fill_alsa);
  if (why) *why = failure;
  return loaded;
}

}  // namespace pc::sound
