// The sound card behind the instrument contract: a capture device of the
// sound server (PulseAudio, or PipeWire's PulseAudio service), else of ALSA.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/instrument.h"

namespace pc {

// `name` empty: the default capture device.
std::unique_ptr<Instrument> open_sound_instrument(const std::string& name, OpenFailure* failure);
// "sound:NAME" for each capture device of the sound server (monitors left out).
std::vector<std::string> sound_devices_present();

// What a running sound server names as its default devices; `running` false
// when no server answers. Asked before SDL's sound starts, whose PulseAudio
// driver cannot cope with a server that lacks either.
struct SoundServerDefaults {
  bool running = false;
  bool playback = false;  // a default sink
  bool capture = false;   // a default source
};
SoundServerDefaults sound_server_defaults();

// The usual sampling rates of sound cards.
extern const long long kUsualSoundRates[10];

}  // namespace pc
