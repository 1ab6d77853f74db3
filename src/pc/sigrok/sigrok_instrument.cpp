// A libsigrok device as an instrument: found by its driver's scan with the
// options of the entry (conn=..., serialcomm=...), its analog channels and
// samplerates, and one record taken by a session that runs on a thread of its
// own, in a main context of its own (libsigrok's session loop blocks, and what
// a session leaves in a context must not reach the next one), while this
// thread watches the stop check and the deadline.
#include "pc/sigrok/sigrok_instrument.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pc/sigrok/sigrok_library.h"

namespace pc {

namespace {

using sigrok::SigrokLibrary;

// GLib's type string of an array of 64-bit unsigned numbers, as its own macro
// gives it (without the checking call, which is not looked up).
const GVariantType* const kArrayOfUint64 = reinterpret_cast<const GVariantType*>("at");

// The group that may use the device when libsigrok's words say that the
// permission was refused: plugdev for USB devices, dialout for serial ones.
std::string group_for(const std::string& message, const std::string& entry) {
  // The first letter is left out so that "Permission" and "permission" both match.
  const bool refused = message.find("ermission") != std::string::npos ||
                       message.find("ccess denied") != std::string::npos ||
                       message.find("LIBUSB_ERROR_ACCESS") != std::string::npos;
  if (!refused) return "";
  // An entry with conn=/dev/ttyUSB0 gives dialout; one with another conn, or with none, gives
  // plugdev.
  return entry.find("conn=/dev/tty") != std::string::npos ? "dialout" : "plugdev";
}

// Empty parts are kept, so the result has at least one element, which open_sigrok_instrument
// relies on when it takes the front: "demo" gives one part, "a::b" gives three with an empty one
// in the middle.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The scan options of "key=value" words, typed as libsigrok declares the key;
// false with `reason` for a word it does not know.
bool scan_options(const SigrokLibrary& lib, const std::vector<std::string>& words, GSList** options,
                  std::string* reason) {
  for (const std::string& word : words) {
    const size_t equals = word.find('=');
    // Without a '=' the key is the whole word and the value is empty. The first '=' splits, so a
    // value may contain others.
    const std::string key = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    const sr_key_info* info = lib.sr_key_info_name_get(SR_KEY_CONFIG, key.c_str());
    if (!info) {
      *reason = "sigrok knows no option " + key;
      // Options appended for earlier words stay in the list, so the caller has to free it on
      // failure too.
      return false;
    }
    GVariant* data = nullptr;
    switch (info->datatype) {
      case SR_T_STRING: data = lib.g_variant_new_string(value.c_str()); break;
      case SR_T_UINT64: data = lib.g_variant_new_uint64(std::strtoull(value.c_str(), nullptr, 10)); break;
      case SR_T_INT32: data = lib.g_variant_new_int32(std::atoi(value.c_str())); break;
      case SR_T_FLOAT: data = lib.g_variant_new_double(std::strtod(value.c_str(), nullptr)); break;
      // A bare key such as "name" has an empty value and so counts as true.
      case SR_T_BOOL: data = lib.g_variant_new_boolean(value != "0" && value != "off" && value != "false"); break;
      default: *reason = "option " + key + " is not taken here"; return false;
    }
    // A new GVariant has a floating reference; sinking it makes the list its owner until
    // free_options drops it. The struct comes from new, not from GLib's allocator, and goes by
    // delete there.
    auto* config = new sr_config{info->key, lib.g_variant_ref_sink(data)};
    *options = lib.g_slist_append(*options, config);
  }
  return true;
}

// Undoes scan_options: the variant's reference, the struct, and last the list nodes, which the
// loop still needs to walk. An empty list is fine.
void free_options(const SigrokLibrary& lib, GSList* options) {
  for (GSList* l = options; l; l = l->next) {
    auto* config = static_cast<sr_config*>(l->data);
    lib.g_variant_unref(config->data);
    delete config;
  }
  lib.g_slist_free(options);
}

// Walks the null-terminated driver array for an exact name; null when there is no array or no
// match.
sr_dev_driver* driver_named(const SigrokLibrary& lib, const std::string& name) {
  sr_dev_driver** drivers = lib.sr_driver_list(lib.context);
  for (int i = 0; drivers && drivers[i]; ++i)
    if (name == drivers[i]->name) return drivers[i];
  return nullptr;
}

// Wraps a device that is already open and closes it on destruction. The analog channels are
// gathered once, in the device's order, and the indices given to record() are positions in that
// list, the same as in channels().
class SigrokInstrument : public Instrument {
 public:
  SigrokInstrument(SigrokLibrary* lib, sr_dev_driver* driver, sr_dev_inst* device, std::string driver_name)
      : lib_(lib), driver_(driver), device_(device), driver_name_(std::move(driver_name)) {
    for (GSList* l = lib_->sr_dev_inst_channels_get(device_); l; l = l->next) {
      auto* channel = static_cast<sr_channel*>(l->data);
      if (channel->type == SR_CHANNEL_ANALOG) analog_.push_back(channel);
    }
  }
  ~SigrokInstrument() override { lib_->sr_dev_close(device_); }

  std::string name() const override { return "sigrok " + driver_name_; }

  std::vector<std::string> channels() const override {
    std::vector<std::string> names;
    for (const sr_channel* channel : analog_) names.push_back(channel->name);
    return names;
  }

  // A device describes its rates either as a list or as low, high and step; whichever key is found
  // fills its part of the offer. A failed query, or fewer than three step values, leaves the
  // offer's defaults.
  RateOffer rates() const override {
    RateOffer offer;
    GVariant* list = nullptr;
    if (lib_->sr_config_list(driver_, device_, nullptr, SR_CONF_SAMPLERATE, &list) != SR_OK || !list) return offer;
    gsize count = 0;
    if (GVariant* rates = lib_->g_variant_lookup_value(list, "samplerates", kArrayOfUint64)) {
      // The array lies inside the variant, so the values are copied out before the reference is
      // dropped.
      const auto* values = static_cast<const guint64*>(lib_->g_variant_get_fixed_array(rates, &count, sizeof(guint64)));
      for (gsize i = 0; i < count; ++i) offer.rates.push_back(static_cast<long long>(values[i]));
      lib_->g_variant_unref(rates);
    } else if (GVariant* steps = lib_->g_variant_lookup_value(list, "samplerate-steps", kArrayOfUint64)) {
      const auto* values = static_cast<const guint64*>(lib_->g_variant_get_fixed_array(steps, &count, sizeof(guint64)));
      if (count >= 3) {
        offer.low = static_cast<long long>(values[0]);
        offer.high = static_cast<long long>(values[1]);
        offer.step = static_cast<long long>(values[2]);
      }
      lib_->g_variant_unref(steps);
    }
    lib_->g_variant_unref(list);
    return offer;
  }

  // Tries the rate the device is set to, then 48000, and takes either if the offer accepts it.
  // Otherwise the first listed rate is used, or the low end when there is no list: a list starting
  // at 44100 that accepts neither gives 44100.
  long long preferred_rate() const override {
    const RateOffer offer = rates();
    GVariant* current = nullptr;
    if (lib_->sr_config_get(driver_, device_, nullptr, SR_CONF_SAMPLERATE, &current) == SR_OK && current) {
      const long long rate = static_cast<long long>(lib_->g_variant_get_uint64(current));
      lib_->g_variant_unref(current);
      if (offer.accepts(rate)) return rate;
    }
    if (offer.accepts(48000)) return 48000;
    return offer.rates.empty() ? offer.low : offer.rates.front();
  }

  RecordEnd record(long long rate, int count, const std::vector<int>& wanted,
                   std::vector<std::vector<double>>* samples, StopCheck stop, std::string* reason) override;

 private:
  // What the session thread hands over.
  struct Feed {
    // Guards the samples, the flags and the session pointer while both threads live. The channels,
    // count and library are set before the session thread starts and are just read afterwards.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<const sr_channel*> channels;
    std::vector<std::vector<double>>* samples = nullptr;
    size_t count = 0;
    bool started = false;  // the session runs (or could not start: `start_error`)
    // The session pointer may be used by the recording thread just while this is true and the lock
    // is held.
    bool running = false;  // it may be stopped (not yet being destroyed)
    bool ended = false;
    int start_error = SR_OK;
    sr_session* session = nullptr;
    const SigrokLibrary* lib = nullptr;
    // Call with the lock held. True at once when no channels are wanted.
    bool full() const {
      for (const auto& s : *samples)
        if (s.size() < count) return false;
      return true;
    }
  };
  static void take_packet(const sr_dev_inst*, const sr_datafeed_packet* packet, void* data);

  SigrokLibrary* lib_;
  sr_dev_driver* driver_;
  sr_dev_inst* device_;
  std::string driver_name_;
  std::vector<sr_channel*> analog_;
};

// Called by libsigrok on the session thread while the session runs. It sorts the samples of a
// packet into the vectors of the wanted channels and wakes the recording thread.
void SigrokInstrument::take_packet(const sr_dev_inst*, const sr_datafeed_packet* packet, void* data) {
  Feed& feed = *static_cast<Feed*>(data);
  std::lock_guard<std::mutex> hold(feed.lock);
  if (packet->type == SR_DF_END) {
    feed.ended = true;
    feed.changed.notify_all();
    return;
  }
  if (packet->type != SR_DF_ANALOG) return;
  const auto* analog = static_cast<const sr_datafeed_analog*>(packet->payload);
  if (!analog->meaning || !analog->meaning->channels || analog->num_samples == 0) return;
  // A packet of several channels holds their samples interleaved.
  std::vector<const sr_channel*> in_packet;
  for (GSList* l = analog->meaning->channels; l; l = l->next) in_packet.push_back(static_cast<sr_channel*>(l->data));
  // num_samples counts per channel: 3 samples of 2 channels need 6 floats.
  std::vector<float> values(static_cast<size_t>(analog->num_samples) * in_packet.size());
  if (feed.lib->sr_analog_to_float(analog, values.data()) != SR_OK) return;
  for (size_t c = 0; c < in_packet.size(); ++c) {
    const auto at = std::find(feed.channels.begin(), feed.channels.end(), in_packet[c]);
    // The position among the wanted channels is also the position of the output vector; a channel
    // nobody asked for is skipped.
    if (at == feed.channels.end()) continue;
    std::vector<double>& out = (*feed.samples)[static_cast<size_t>(at - feed.channels.begin())];
    // Steps through the interleaved values from the channel's own offset: with 2 channels, the
    // second takes values 1, 3, 5. Samples beyond the count are dropped.
    for (size_t i = c; i < values.size() && out.size() < feed.count; i += in_packet.size()) out.push_back(values[i]);
  }
  feed.changed.notify_all();
}

// Sets up the device, starts the session thread and waits until the record is full, ended, stopped
// or late. A record cut short leaves the samples that had arrived in the vectors.
RecordEnd SigrokInstrument::record(long long rate, int count, const std::vector<int>& wanted,
                                   std::vector<std::vector<double>>* samples, StopCheck stop, std::string* reason) {
  samples->assign(wanted.size(), {});
  Feed feed;
  feed.samples = samples;
  feed.count = static_cast<size_t>(count);
  feed.lib = lib_;
  // An index outside the analog channels throws here, before the device or a thread is touched.
  for (int index : wanted) feed.channels.push_back(analog_.at(static_cast<size_t>(index)));
  // Only the channels recorded are enabled: the others cost time.
  for (GSList* l = lib_->sr_dev_inst_channels_get(device_); l; l = l->next) {
    auto* channel = static_cast<sr_channel*>(l->data);
    const bool used = std::find(feed.channels.begin(), feed.channels.end(), channel) != feed.channels.end();
    lib_->sr_dev_channel_enable(channel, used ? TRUE : FALSE);
  }
  // Drops an older message, so that a failure below is not explained by words from an earlier
  // call.
  sigrok::take_sigrok_message();
  // Libsigrok's own message is preferred; without one the reason is the step's name and the error
  // text, as in "samplerate: ...".
  auto failed = [&](const char* what, int code) {
    const std::string message = sigrok::take_sigrok_message();
    *reason = message.empty() ? std::string(what) + ": " + lib_->sr_strerror(code) : message;
    return RecordEnd::kFailed;
  };
  int code = lib_->sr_config_set(device_, nullptr, SR_CONF_SAMPLERATE, lib_->g_variant_new_uint64(static_cast<guint64>(rate)));
  if (code != SR_OK) return failed("samplerate", code);
  code = lib_->sr_config_set(device_, nullptr, SR_CONF_LIMIT_SAMPLES, lib_->g_variant_new_uint64(static_cast<guint64>(count)));
  if (code != SR_OK) return failed("sample count", code);

  // The thread uses this function's locals by reference, so the paths out of here after this point
  // join it first.
  std::thread runner([&] {
    GMainContext* context = lib_->g_main_context_new();
    // The context is made the thread's default before the session exists and popped after its
    // destruction, so the session lives wholly within it.
    lib_->g_main_context_push_thread_default(context);
    sr_session* session = nullptr;
    int error = lib_->sr_session_new(lib_->context, &session);
    if (error == SR_OK) {
      lib_->sr_session_dev_add(session, device_);
      lib_->sr_session_datafeed_callback_add(session, take_packet, &feed);
      error = lib_->sr_session_start(session);
    }
    {
      // Published on failure as well, or the recording thread would wait for the start without
      // end.
      std::lock_guard<std::mutex> hold(feed.lock);
      feed.started = true;
      feed.start_error = error;
      feed.running = error == SR_OK;
      feed.session = session;
      feed.changed.notify_all();
    }
    if (error == SR_OK) lib_->sr_session_run(session);
    {
      // Cleared under the lock before the session is destroyed: the other thread stops the session
      // under the same lock and so cannot reach a destroyed one.
      std::lock_guard<std::mutex> hold(feed.lock);
      feed.running = false;
    }
    if (session) lib_->sr_session_destroy(session);
    lib_->g_main_context_pop_thread_default(context);
    lib_->g_main_context_unref(context);
    std::lock_guard<std::mutex> hold(feed.lock);
    // Set here too, so that a session that returns without an end packet still ends the wait.
    feed.ended = true;
    feed.changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> hold(feed.lock);
    // The condition is tested before sleeping, so a start announced earlier is not missed.
    feed.changed.wait(hold, [&] { return feed.started; });
    if (feed.start_error != SR_OK) {
      // The thread takes this lock again on its way out; joining while holding it would deadlock.
      hold.unlock();
      runner.join();
      return failed("start", feed.start_error);
    }
  }
  // The record's own length plus the grace time, counted from the start of the session: 24000
  // samples at 48000 per second last 500000 microseconds.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::microseconds(static_cast<long long>(1e6 * count / static_cast<double>(rate))) +
                        std::chrono::seconds(kSilenceGraceSeconds);
  RecordEnd end = RecordEnd::kComplete;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(feed.lock);
      // Wakes for news or after 10 ms, so the stop check and the deadline are looked at even when
      // no packet comes. A spurious wake does no harm, since the state is tested anew.
      feed.changed.wait_for(hold, std::chrono::milliseconds(10));
      // Tested before the end flag: the last samples and the end may arrive during one wait, and
      // that record is complete.
      if (feed.full()) break;
      if (feed.ended) {
        end = RecordEnd::kFailed;
        break;
      }
    }
    // Asked with the lock released, so that a slow check does not hold up the packets.
    if (stop && stop()) {
      end = RecordEnd::kStopped;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      end = RecordEnd::kSilent;
      break;
    }
  }
  {
    // A complete record ends the session by itself (the sample limit); only
    // a record cut short is stopped.
    std::unique_lock<std::mutex> hold(feed.lock);
    // Waits up to a second for the session to finish; if it still runs then, it is stopped like a
    // record cut short.
    if (end == RecordEnd::kComplete) feed.changed.wait_for(hold, std::chrono::seconds(1), [&] { return !feed.running; });
    if (feed.running) lib_->sr_session_stop(feed.session);
  }
  // Must come before the return, as the thread still refers to the feed and the samples.
  runner.join();
  if (end == RecordEnd::kFailed) {
    const std::string message = sigrok::take_sigrok_message();
    *reason = message.empty() ? "the device ended the record early" : message;
  }
  return end;
}

}  // namespace

// Turns an entry such as "fx2lafw:conn=1.5" into an open instrument: the first word names the
// driver, the others are scan options. The driver has to be initialised before its scan. On
// failure the result is null and the reason says why.
std::unique_ptr<Instrument> open_sigrok_instrument(const std::string& entry, OpenFailure* failure) {
  const char* why = nullptr;
  SigrokLibrary* lib = sigrok::sigrok_library(&why);
  if (!lib) {
    failure->reason = why;
    return nullptr;
  }
  std::vector<std::string> words = split(entry, ':');
  const std::string driver_name = words.front();
  words.erase(words.begin());
  sr_dev_driver* driver = driver_named(*lib, driver_name);
  if (!driver) {
    failure->reason = "sigrok has no driver named \"" + driver_name + "\"";
    return nullptr;
  }
  sigrok::take_sigrok_message();
  if (int code = sigrok::init_driver_once(lib, driver); code != SR_OK) {
    failure->reason = "driver " + driver_name + ": " + lib->sr_strerror(code);
    return nullptr;
  }
  GSList* options = nullptr;
  if (!scan_options(*lib, words, &options, &failure->reason)) {
    free_options(*lib, options);
    return nullptr;
  }
  GSList* devices = lib->sr_driver_scan(driver, options);
  // The options are needed for the scan alone and are freed whether or not it found a device.
  free_options(*lib, options);
  if (!devices) {
    const std::string message = sigrok::take_sigrok_message();
    failure->reason = message.empty() ? "no device found" : message;
    // Stays empty unless the message speaks of a refused permission.
    failure->group = group_for(message, entry);
    return nullptr;
  }
  // The first device found is used; a conn option can narrow the scan. Freeing the list frees its
  // nodes alone, as the device instances belong to the driver.
  auto* device = static_cast<sr_dev_inst*>(devices->data);
  lib->g_slist_free(devices);
  if (int code = lib->sr_dev_open(device); code != SR_OK) {
    const std::string message = sigrok::take_sigrok_message();
    failure->reason = message.empty() ? lib->sr_strerror(code) : message;
    failure->group = group_for(message, entry);
    return nullptr;
  }
  return std::make_unique<SigrokInstrument>(lib, driver, device, driver_name);
}

// Gives one entry per driver that finds something, however many devices it finds, such as
// "sigrok:demo". A driver that this libsigrok lacks or that fails to initialise is passed over.
std::vector<std::string> sigrok_devices_present() {
  // Drivers whose scan looks at USB only (and the demo device): a quick scan.
  // Drivers for serial instruments need a conn=... and are never probed here.
  static const char* const kQuickDrivers[] = {
      "demo",           "fx2lafw",          "hantek-6xxx",        "hantek-dso", "saleae-logic16",
      "saleae-logic-pro", "dreamsourcelab-dslogic", "sysclk-lwla", "zeroplus-logic-cube", "hantek-4032l",
  };
  std::vector<std::string> found;
  SigrokLibrary* lib = sigrok::sigrok_library(nullptr);
  if (!lib) return found;
  for (const char* name : kQuickDrivers) {
    sr_dev_driver* driver = driver_named(*lib, name);
    if (!driver || sigrok::init_driver_once(lib, driver) != SR_OK) continue;
    if (GSList* devices = lib->sr_driver_scan(driver, nullptr)) {
      found.push_back(std::string("sigrok:") + name);
      lib->g_slist_free(devices);
    }
  }
  // Messages from these scans are dropped, so that they do not turn up as the reason of a later
  // failure.
  sigrok::take_sigrok_message();
  return found;
}

// Instruments close their device through the library when destroyed, so they have to be gone
// before this call.
void close_sigrok_library() { sigrok::end_sigrok_library(); }

}  // namespace pc
