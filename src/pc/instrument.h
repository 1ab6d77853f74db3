// The instruments beside the PM97 as the acquisition sees them: the sound
// card's capture and libsigrok's devices, named by a text ("sound",
// "sound:NAME", "sigrok:DRIVER[:key=value...]"), opened, asked for their rates
// and channels, and asked for one record. No host type appears here; the
// libraries behind it are loaded at the first use, not at start.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pc {

enum class InstrumentKind { kSerial, kSound, kSigrok };
// What a Port entry names: "sound" and "sound:..." the sound card,
// "sigrok:..." a sigrok device; anything else a serial device.
InstrumentKind instrument_kind(const std::string& text);

// The sampling rates in Hz a device offers: a list, or a range from `low` to
// `high` in steps of `step` (when the list is empty).
struct RateOffer {
  std::vector<long long> rates;
  long long low = 0, high = 0, step = 1;
  bool accepts(long long rate) const;
  // "8000 to 48000 Hz" or "1 Hz to 1000000000 Hz"
  std::string text() const;
};

// Why a device could not be opened: the library's reason, and for a
// permission refusal the group that may use the device ("" when none).
struct OpenFailure {
  std::string reason;
  std::string group;
};

enum class RecordEnd {
  kComplete,  // every sample arrived
  kStopped,   // the stop check asked to end
  kSilent,    // not everything came within the record's duration + 5 s
  kFailed,    // the device failed (the reason says how)
};

// Called again and again while a record runs; true ends it at once.
using StopCheck = bool (*)();

constexpr int kSilenceGraceSeconds = 5;

class Instrument {
 public:
  virtual ~Instrument() = default;
  // The instrument's name for the user: "Sound fromfile", "sigrok demo".
  virtual std::string name() const = 0;
  // Its channels by their short names, in order: "L" "R", "A0" "A1" ...
  virtual std::vector<std::string> channels() const = 0;
  virtual RateOffer rates() const = 0;
  // The rate to use when the user chose none (or one the device lacks).
  virtual long long preferred_rate() const = 0;
  // Records `count` samples at `rate` Hz of the channels given by their
  // index; (*samples)[k] receives those of channels[k], in the device's unit
  // (full scale 1.0 for the sound card). `reason` tells why a record failed.
  virtual RecordEnd record(long long rate, int count, const std::vector<int>& channels,
                           std::vector<std::vector<double>>* samples, StopCheck stop,
                           std::string* reason) = 0;
};

// Opens the instrument that `text` names; null with `failure` filled when it
// cannot be opened (no sound server, no device of that name, no such driver,
// a refused permission, the library missing).
std::unique_ptr<Instrument> open_instrument(const std::string& text, OpenFailure* failure);

// The instruments found quickly, as Port entries: the sound server's capture
// devices ("sound:NAME"), then the sigrok devices on USB and the demo device.
std::vector<std::string> instruments_present();

// Releases what the libraries hold (at shutdown).
void close_instrument_libraries();

}  // namespace pc
