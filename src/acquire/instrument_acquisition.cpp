// The acquisition from the sound card or a sigrok device: the instrument is
// opened, its channels checked against the signal source (1 the first, 2 the
// second, 3 their difference), one record taken at the kept rate (or the
// device's own when it lacks that one), stored as a PM97 record is, and the
// window of the set-up form applied.
#include "acquire/instrument_acquisition.h"

#include <cstring>
#include <vector>

#include "acquire/port_setting.h"
#include "automation/error_box.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "generate/window_formulas.h"
#include "pc/instrument.h"
#include "pc/pc.h"
#include "ui/console.h"
#include "ui/keyboard.h"

namespace {

constexpr size_t kBoxLine = 76;

// Esc or Ctrl+End ends the record; other keys typed meanwhile are kept. A key
// script is not read meanwhile, so that its keys keep their places.
bool user_stops_recording() {
  if (pc::is_headless()) return false;
  uint16_t k = 0;
  while (pc::poll_key_untapped(&k)) {
    if (k == key::kEsc || k == key::kCtrlEnd) return true;
    pc::tap_key(k);
    k_addkey(k);
  }
  return false;
}

std::string cut(const std::string& text, size_t room) { return text.size() > room ? text.substr(0, room) : text; }

// Where a text longer than a line of the box breaks: after its last "; "
// within the line (the sound card's reasons give the server's, then ALSA's),
// else at its last blank; npos where it fits or has neither.
size_t line_break(const std::string& text) {
  if (text.size() <= kBoxLine) return std::string::npos;
  const size_t parts = text.rfind("; ", kBoxLine - 1);
  if (parts != std::string::npos) return parts + 2;
  const size_t blank = text.rfind(' ', kBoxLine);
  return blank == std::string::npos || blank == 0 ? std::string::npos : blank + 1;
}

}  // namespace

std::string record_description(const std::string& instrument, const std::string& channel) {
  return cut(instrument + " " + channel, 19);
}

void report_device_failure(const std::string& device, const std::string& reason, const std::string& group,
                           const char* hint_without_group) {
  std::string name = device;
  const size_t room = reason.size() < 60 ? kBoxLine - 2 - reason.size() : 14;
  if (name.size() > room) name = name.substr(0, room - 1) + "~";
  std::string what = name + ": " + reason;
  std::string hint;
  if (!group.empty()) {
    hint = "Join its group: sudo usermod -aG " + group + " $USER, then log in again.";
  } else if (hint_without_group) {
    hint = hint_without_group;
  } else if (const size_t at = line_break(what); at != std::string::npos) {
    // No hint: the reason goes on on the third line rather than being lost.
    hint = cut(what.substr(at), kBoxLine);
    what.erase(at);
  }
  what = cut(what, kBoxLine);
  report_error(8, "System error as occured.", what.c_str(), hint.empty() ? nullptr : hint.c_str());
}

void acquire_from_instrument(const std::string& text) {
  const int count = params.current_nb_points;
  con_print("\n\nAcquisition is occuring ! Please wait ...");
  pc::present();
  pc::OpenFailure failure;
  std::unique_ptr<pc::Instrument> instrument = pc::open_instrument(text, &failure);
  if (!instrument) {
    report_device_failure(text, failure.reason, failure.group, nullptr);
    return;
  }
  const std::vector<std::string> channels = instrument->channels();
  std::vector<int> wanted;
  switch (params.signal_source) {
    case 1: wanted = {0}; break;
    case 2: wanted = {1}; break;
    case 3: wanted = {0, 1}; break;
    default: break;
  }
  bool present = !wanted.empty();
  for (int c : wanted) present = present && static_cast<size_t>(c) < channels.size();
  if (!present) {
    report_error(2, "ADC functions not supported.");
    return;
  }
  const pc::RateOffer offer = instrument->rates();
  const long long rate = offer.accepts(instrument_rate()) ? instrument_rate() : instrument->preferred_rate();
  std::vector<std::vector<double>> samples;
  std::string reason;
  const pc::RecordEnd end = instrument->record(rate, count, wanted, &samples, user_stops_recording, &reason);
  const std::string name = instrument->name();
  instrument.reset();
  if (end == pc::RecordEnd::kStopped || end == pc::RecordEnd::kSilent) {
    report_error(33, cut(name + " does not answer.", kBoxLine).c_str());
    return;
  }
  if (end == pc::RecordEnd::kFailed) {
    report_error(34, cut("I/O Communication error with " + name + ".", kBoxLine).c_str(),
                 cut(reason, kBoxLine).c_str());
    return;
  }
  SignalMemory m = memory(session.active_memory);
  for (int k = 0; k < count; ++k) {
    const size_t i = static_cast<size_t>(k);
    m.re[k] = wanted.size() == 2 ? samples[0][i] - samples[1][i] : samples[0][i];
    m.im[k] = 0.0;
  }
  const std::string channel =
      wanted.size() == 2 ? channels[0] + "-" + channels[1] : channels[static_cast<size_t>(wanted[0])];
  set_description(m.descriptor, record_description(name, channel).c_str());
  m.descriptor.nb_points = static_cast<int16_t>(count);
  m.descriptor.domain = 'T';
  params.generated_length = static_cast<double>(rate);
  if (params.window_type != 0)
    for (int i = 0; i < count; ++i) m.re[i] *= window_value(params.window_type, i, count);
}
