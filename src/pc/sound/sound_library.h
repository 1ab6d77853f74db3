// The sound libraries, loaded only when the sound card is first used: libpulse
// (which PipeWire's PulseAudio service serves too) and, for machines without a
// sound server, ALSA's libasound. The program links neither. The functions
// used are looked up once; their types are those of the libraries' own headers.
#pragma once

#include <alsa/asoundlib.h>
#include <pulse/pulseaudio.h>

namespace pc::sound {

#define CORVANE_PULSE_FUNCTIONS(X)                                                                  \
  X(pa_mainloop_new) X(pa_mainloop_free) X(pa_mainloop_get_api) X(pa_mainloop_prepare)             \
  X(pa_mainloop_poll) X(pa_mainloop_dispatch) X(pa_context_new) X(pa_context_unref)                \
  X(pa_context_connect) X(pa_context_disconnect) X(pa_context_get_state) X(pa_context_errno)       \
  X(pa_strerror) X(pa_context_get_server_info) X(pa_context_get_source_info_by_name)               \
  X(pa_context_get_source_info_list) X(pa_operation_get_state) X(pa_operation_unref) X(pa_stream_new) \
  X(pa_stream_unref) X(pa_stream_connect_record) X(pa_stream_disconnect) X(pa_stream_get_state)    \
  X(pa_stream_peek) X(pa_stream_drop)

#define CORVANE_ALSA_FUNCTIONS(X)                                                                   \
  X(snd_pcm_open) X(snd_pcm_close) X(snd_pcm_set_params) X(snd_pcm_readi) X(snd_pcm_wait)          \
  X(snd_pcm_start) X(snd_pcm_recover) X(snd_strerror) X(snd_lib_error_set_handler)                 \
  X(snd_pcm_hw_params_malloc) X(snd_pcm_hw_params_free) X(snd_pcm_hw_params_any)                   \
  X(snd_pcm_hw_params_test_rate) X(snd_pcm_hw_params_get_channels_max)

struct PulseLibrary {
#define CORVANE_SOUND_POINTER(name) decltype(&::name) name = nullptr;
  CORVANE_PULSE_FUNCTIONS(CORVANE_SOUND_POINTER)
};
struct AlsaLibrary {
  CORVANE_ALSA_FUNCTIONS(CORVANE_SOUND_POINTER)
#undef CORVANE_SOUND_POINTER
};

// The library with every function found, or null (the reason in `why`).
const PulseLibrary* pulse_library(const char** why);
const AlsaLibrary* alsa_library(const char** why);

}  // namespace pc::sound
