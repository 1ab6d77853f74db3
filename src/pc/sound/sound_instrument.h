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

// The usual sampling rates of sound cards.
extern const long long kUsualSoundRates[10];

}  // namespace pc
