// The instrument texts, the rate offers, and the choice between the sound
// card and sigrok for a text; the devices themselves are in sound/ and sigrok/.
#include "pc/instrument.h"

#include <cstdio>

#include "pc/sigrok/sigrok_instrument.h"
#include "pc/sound/sound_instrument.h"

namespace pc {

// Sorts a Port text by its prefix and passes the rest to the sound or sigrok opener; any other
// text counts as serial and opens nothing. Rate offers are checked and worded here from their own
// numbers, without asking a device.
InstrumentKind instrument_kind(const std::string& text) {
  if (text == "sound" || text.rfind("sound:", 0) == 0) return InstrumentKind::kSound;
  if (text.rfind("sigrok:", 0) == 0) return InstrumentKind::kSigrok;
  return InstrumentKind::kSerial;
}

bool RateOffer::accepts(long long rate) const {
  if (rate <= 0) return false;
  if (!rates.empty()) {
    for (long long r : rates)
      if (r == rate) return true;
    return false;
  }
  if (rate < low || rate > high) return false;
  // Steps count from low, not zero: with low 8000 and step 500, 8500 passes but 8600 leaves 100.
  // The first test also keeps a step of 0 out of the modulo.
  return step <= 1 || (rate - low) % step == 0;
}

std::string RateOffer::text() const {
  char text[64];
  if (!rates.empty())
    std::snprintf(text, sizeof text, "%lld to %lld Hz", rates.front(), rates.back());
  else
    std::snprintf(text, sizeof text, "%lld to %lld Hz", low, high);
  return text;
}

std::unique_ptr<Instrument> open_instrument(const std::string& text, OpenFailure* failure) {
  switch (instrument_kind(text)) {
    case InstrumentKind::kSound:
      // Plain "sound" has five characters, so substr(6) would throw on it.
      return open_sound_instrument(text == "sound" ? "" : text.substr(6), failure);
    case InstrumentKind::kSigrok:
      return open_sigrok_instrument(text.substr(7), failure);
    case InstrumentKind::kSerial:
      break;
  }
  // Serial texts end here, so failure must not be null.
  failure->reason = "not an instrument";
  return nullptr;
}

std::vector<std::string> instruments_present() {
  std::vector<std::string> found = sound_devices_present();
  for (const std::string& device : sigrok_devices_present()) found.push_back(device);
  return found;
}

void close_instrument_libraries() { close_sigrok_library(); }

}  // namespace pc
