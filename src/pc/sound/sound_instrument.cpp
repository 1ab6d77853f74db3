// The sound card as an instrument: a capture device of the sound server,
// reached through libpulse's own main loop run step by step (so that the stop
// check and the deadline are looked at between steps), or, when no server
// runs, an ALSA device read without blocking. Samples are 16-bit; full scale
// is 1.0 (s / 32768).
#include "pc/sound/sound_instrument.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

#include "pc/sound/sound_library.h"

namespace pc {

// Kept in ascending order: open_alsa tests the rates in this order and stores the ones that pass,
// so the last entry of an ALSA offer is its highest rate.
const long long kUsualSoundRates[10] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000};

namespace {

using sound::AlsaLibrary;
using sound::PulseLibrary;
using Clock = std::chrono::steady_clock;

// Bounds the wait in PulseConnection::connect, so a server that accepts the connection but never
// becomes ready cannot hold the caller for long.
constexpr auto kConnectTime = std::chrono::seconds(3);

// A source with more than two channels is still shown as a pair; PulseInstrument::record asks for
// two channels in that case, so names and frame layout agree.
std::vector<std::string> channel_names(unsigned count) {
  if (count >= 2) return {"L", "R"};
  return {"M"};
}

// The time the samples themselves take, plus the grace. For 24000 samples at 48000 per second that
// is 500000 microseconds, half a second, before the grace is added. The rate must not be zero.
Clock::time_point record_deadline(long long rate, int count) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(1e6 * count / static_cast<double>(rate))) +
         std::chrono::seconds(kSilenceGraceSeconds);
}

// Spreads interleaved 16-bit frames over the channels wanted, up to `count`.
void take_frames(const int16_t* frames, size_t frame_count, unsigned channels, const std::vector<int>& wanted,
                 size_t count, std::vector<std::vector<double>>* samples) {
  // The first wanted channel stands for all of them, as they grow together, so `wanted` must not
  // be empty and each index must be below `channels`. With two channels and wanted {1}, frame 3 is
  // read from position 3 * 2 + 1 = 7; a sample of -16384 becomes -0.5. Frames beyond `count` are
  // dropped.
  for (size_t f = 0; f < frame_count && (*samples)[0].size() < count; ++f)
    for (size_t k = 0; k < wanted.size(); ++k)
      (*samples)[k].push_back(frames[f * channels + static_cast<unsigned>(wanted[k])] / 32768.0);
}

// ---- The sound server ----------------------------------------------------------

class PulseConnection {
 public:
  explicit PulseConnection(const PulseLibrary* lib) : lib_(lib) {}
  // The context works through the main loop's API, so it is disconnected and released before the
  // loop is freed. Both pointers may still be null when connect failed early or was never called.
  ~PulseConnection() {
    if (context_) {
      lib_->pa_context_disconnect(context_);
      lib_->pa_context_unref(context_);
    }
    if (loop_) lib_->pa_mainloop_free(loop_);
  }
  // The object owns the loop and the context; a copy would release them a second time.
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Connects to the running server (never starting one); false with the reason.
  bool connect(std::string* reason) {
    loop_ = lib_->pa_mainloop_new();
    if (!loop_) return fail("no main loop", reason);
    context_ = lib_->pa_context_new(lib_->pa_mainloop_get_api(loop_), "Corvane");
    if (!context_) return fail("no context", reason);
    if (lib_->pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return fail(lib_->pa_strerror(lib_->pa_context_errno(context_)), reason);
    const auto deadline = Clock::now() + kConnectTime;
    // The state moves on only while the loop is stepped. A good state that is not yet ready means
    // the connection is still being made; a state that is not good is final, and the context's
    // error gives the reason.
    for (;;) {
      const pa_context_state_t state = lib_->pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return true;
      if (!PA_CONTEXT_IS_GOOD(state)) return fail(lib_->pa_strerror(lib_->pa_context_errno(context_)), reason);
      if (Clock::now() >= deadline) return fail("the sound server does not answer", reason);
      step(50);
    }
  }
  // One turn of the main loop, waiting at most `ms` milliseconds for events.
  void step(int ms) {
    // pa_mainloop_prepare takes microseconds, so 50 ms is passed as 50000. Prepare, poll and
    // dispatch must run in this order; callbacks run inside the dispatch, on the calling thread,
    // and so need no lock.
    if (lib_->pa_mainloop_prepare(loop_, ms * 1000) < 0) return;
    lib_->pa_mainloop_poll(loop_);
    lib_->pa_mainloop_dispatch(loop_);
  }
  bool good() const { return PA_CONTEXT_IS_GOOD(lib_->pa_context_get_state(context_)); }
  std::string error() const { return lib_->pa_strerror(lib_->pa_context_errno(context_)); }
  // Runs the loop until the operation is done (or the connection fails).
  void finish(pa_operation* operation) {
    // A request that could not be made gives a null operation; the caller's result then stays
    // empty, as it was before the call.
    if (!operation) return;
    while (lib_->pa_operation_get_state(operation) == PA_OPERATION_RUNNING && good()) step(50);
    lib_->pa_operation_unref(operation);
  }

  // A default-made Source has `found` false, which is how source() reports that the server knows
  // no such name.
  struct Source {
    bool found = false;
    std::string name;
    pa_sample_spec format{};
    bool monitor = false;
  };
  std::string default_source() { return defaults().capture; }
  struct Defaults {
    std::string playback, capture;  // empty where the server names none
  };
  Defaults defaults() {
    Defaults names;
    // The lambda writes into the local `names` through the user pointer. That works because finish
    // turns the loop here until the answer has been handled, or the connection has failed and the
    // names stay empty.
    finish(lib_->pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* out) {
          auto* names = static_cast<Defaults*>(out);
          if (info && info->default_sink_name) names->playback = info->default_sink_name;
          if (info && info->default_source_name) names->capture = info->default_source_name;
        },
        &names));
    return names;
  }
  // Shared by the lookup of one name and the full list: libpulse calls it once per source, then
  // once more with `eol` set and no info to end the list, or with a negative `eol` on an error.
  static void take_source(pa_context*, const pa_source_info* info, int eol, void* out) {
    if (eol || !info) return;
    auto* sources = static_cast<std::vector<Source>*>(out);
    // A source that belongs to no sink has PA_INVALID_INDEX here; any other value marks the
    // monitor of a sink, which carries what is being played rather than an input.
    sources->push_back({true, info->name, info->sample_spec, info->monitor_of_sink != PA_INVALID_INDEX});
  }
  Source source(const std::string& name) {
    std::vector<Source> found;
    finish(lib_->pa_context_get_source_info_by_name(context_, name.c_str(), take_source, &found));
    return found.empty() ? Source{} : found.front();
  }
  std::vector<Source> sources() {
    std::vector<Source> found;
    finish(lib_->pa_context_get_source_info_list(context_, take_source, &found));
    return found;
  }
  pa_context* context() const { return context_; }

 private:
  static bool fail(const char* why, std::string* reason) {
    *reason = why;
    return false;
  }
  const PulseLibrary* lib_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// Takes over a connection that is already ready and keeps it for its lifetime. Each record makes
// its own stream on that connection and releases it before returning, so the rate may differ from
// one record to the next.
class PulseInstrument : public Instrument {
 public:
  PulseInstrument(const PulseLibrary* lib, std::unique_ptr<PulseConnection> connection, PulseConnection::Source source)
      : lib_(lib), connection_(std::move(connection)), source_(std::move(source)) {}
  std::string name() const override { return "Sound " + source_.name; }
  std::vector<std::string> channels() const override { return channel_names(source_.format.channels); }
  // The server converts to any rate: every usual one is offered.
  RateOffer rates() const override {
    RateOffer offer;
    offer.rates.assign(std::begin(kUsualSoundRates), std::end(kUsualSoundRates));
    return offer;
  }
  long long preferred_rate() const override {
    // Taking the source's own rate avoids a conversion in the server. A source at 44100 gives
    // 44100; one whose rate is not in the offer falls back to 48000.
    return rates().accepts(source_.format.rate) ? source_.format.rate : 48000;
  }
  RecordEnd record(long long rate, int count, const std::vector<int>& wanted, std::vector<std::vector<double>>* samples,
                   StopCheck stop, std::string* reason) override {
    samples->assign(wanted.size(), {});
    const unsigned channels = source_.format.channels >= 2 ? 2 : 1;
    const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<uint32_t>(rate), static_cast<uint8_t>(channels)};
    pa_stream* stream = lib_->pa_stream_new(connection_->context(), "Corvane record", &format, nullptr);
    if (!stream) {
      *reason = connection_->error();
      return RecordEnd::kFailed;
    }
    // Small fragments: the record is in the memory soon after its last sample.
    pa_buffer_attr attr{};
    // The largest value of the unsigned type leaves the maximum buffer length to the server.
    attr.maxlength = static_cast<uint32_t>(-1);
    // A fragment holds about 5 ms, counted in bytes of 16-bit samples: at 48000 with two channels,
    // 240 frames * 2 * 2 = 960 bytes. The floor of 32 frames matters only for rates below 6400.
    attr.fragsize = static_cast<uint32_t>(std::max<long long>(rate / 200, 32) * channels * 2);
    // Taken before the stream is connected, so the time the server needs to set it up counts
    // against the deadline too.
    const auto deadline = record_deadline(rate, count);
    RecordEnd end = RecordEnd::kComplete;
    if (lib_->pa_stream_connect_record(stream, source_.name.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
      *reason = connection_->error();
      end = RecordEnd::kFailed;
    }
    // `end` doubles as the loop condition: a failed connect skips the loop, and a stop or a
    // timeout ends it, so every path reaches the release of the stream below.
    while (end == RecordEnd::kComplete && (*samples)[0].size() < static_cast<size_t>(count)) {
      connection_->step(10);
      const pa_stream_state_t state = lib_->pa_stream_get_state(stream);
      if (!connection_->good() || !PA_STREAM_IS_GOOD(state)) {
        *reason = connection_->error();
        end = RecordEnd::kFailed;
        break;
      }
      if (state == PA_STREAM_READY) {
        const void* data = nullptr;
        size_t bytes = 0;
        // Empties all fragments that are ready. Null data with a nonzero size is a hole in the
        // stream: nothing is stored for it, but it must be dropped like a fragment, or the next
        // peek would return it again.
        while (lib_->pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
          if (data) take_frames(static_cast<const int16_t*>(data), bytes / (2 * channels), channels, wanted,
                                static_cast<size_t>(count), samples);
          lib_->pa_stream_drop(stream);
        }
        // Leaves before the stop and deadline checks, so a record that has just become full is not
        // reported as stopped or silent.
        if ((*samples)[0].size() >= static_cast<size_t>(count)) break;
      }
      if (stop && stop()) end = RecordEnd::kStopped;
      else if (Clock::now() >= deadline) end = RecordEnd::kSilent;
    }
    lib_->pa_stream_disconnect(stream);
    lib_->pa_stream_unref(stream);
    return end;
  }

 private:
  const PulseLibrary* lib_;
  std::unique_ptr<PulseConnection> connection_;
  PulseConnection::Source source_;
};

// ---- ALSA, without a sound server ----------------------------------------------

class AlsaInstrument : public Instrument {
 public:
  AlsaInstrument(const AlsaLibrary* lib, snd_pcm_t* pcm, std::string device, unsigned channels, RateOffer offer)
      : lib_(lib), pcm_(pcm), device_(std::move(device)), channels_(channels), offer_(std::move(offer)) {}
  // The instrument owns the open device from its construction on; open_alsa closes it itself on
  // the path where no instrument is made.
  ~AlsaInstrument() override { lib_->snd_pcm_close(pcm_); }
  std::string name() const override { return "Sound " + device_; }
  std::vector<std::string> channels() const override { return channel_names(channels_); }
  RateOffer rates() const override { return offer_; }
  long long preferred_rate() const override {
    // Without 48000 the last entry is taken, which is the highest rate: an offer of 8000 and 16000
    // gives 16000.
    return offer_.accepts(48000) || offer_.rates.empty() ? 48000 : offer_.rates.back();
  }
  RecordEnd record(long long rate, int count, const std::vector<int>& wanted, std::vector<std::vector<double>>* samples,
                   StopCheck stop, std::string* reason) override {
    samples->assign(wanted.size(), {});
    // The device is configured anew for each record, as the rate may change. The 0 forbids ALSA's
    // software resampling, and 100000 is the wanted latency in microseconds, a tenth of a second.
    int code = lib_->snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels_,
                                        static_cast<unsigned>(rate), 0, 100000);
    if (code >= 0) code = lib_->snd_pcm_start(pcm_);
    if (code < 0) {
      *reason = lib_->snd_strerror(code);
      return RecordEnd::kFailed;
    }
    const auto deadline = record_deadline(rate, count);
    // snd_pcm_readi counts frames, not samples, so the buffer holds 512 samples for each channel.
    std::vector<int16_t> frames(512 * channels_);
    while ((*samples)[0].size() < static_cast<size_t>(count)) {
      const snd_pcm_sframes_t got = lib_->snd_pcm_readi(pcm_, frames.data(), 512);
      if (got > 0) {
        take_frames(frames.data(), static_cast<size_t>(got), channels_, wanted, static_cast<size_t>(count), samples);
        // Frames already waiting are drained first; the stop check and the deadline are looked at
        // only when a read brings nothing.
        continue;
      }
      // The device is open without blocking, so -EAGAIN just means no frames yet. The wait of at
      // most 10 ms keeps the loop from spinning and still lets a stop be noticed soon.
      if (got == -EAGAIN || got == 0) {
        lib_->snd_pcm_wait(pcm_, 10);
      } else if (lib_->snd_pcm_recover(pcm_, static_cast<int>(got), 1) < 0) {
        *reason = lib_->snd_strerror(static_cast<int>(got));
        return RecordEnd::kFailed;
      }
      if (stop && stop()) return RecordEnd::kStopped;
      if (Clock::now() >= deadline) return RecordEnd::kSilent;
    }
    return RecordEnd::kComplete;
  }

 private:
  const AlsaLibrary* lib_;
  snd_pcm_t* pcm_;
  std::string device_;
  unsigned channels_;
  RateOffer offer_;
};

std::unique_ptr<Instrument> open_alsa(const std::string& device, std::string* reason, std::string* group) {
  const char* why = nullptr;
  const AlsaLibrary* lib = sound::alsa_library(&why);
  if (!lib) {
    *reason = why;
    return nullptr;
  }
  snd_pcm_t* pcm = nullptr;
  const int code = lib->snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (code < 0) {
    *reason = lib->snd_strerror(code);
    // The group is set only for a refused access, so the caller can tell missing permission from a
    // missing or busy device.
    if (code == -EACCES || code == -EPERM) *group = "audio";
    return nullptr;
  }
  RateOffer offer;
  unsigned channels = 1;
  snd_pcm_hw_params_t* params = nullptr;
  if (lib->snd_pcm_hw_params_malloc(&params) == 0) {
    if (lib->snd_pcm_hw_params_any(pcm, params) >= 0) {
      // Each test leaves `params` as it was, still covering everything the device can do, so the
      // rates are judged independently and the channel maximum read below is not narrowed by them.
      for (long long rate : kUsualSoundRates)
        if (lib->snd_pcm_hw_params_test_rate(pcm, params, static_cast<unsigned>(rate), 0) == 0) offer.rates.push_back(rate);
      unsigned most = 1;
      if (lib->snd_pcm_hw_params_get_channels_max(params, &most) == 0 && most >= 2) channels = 2;
    }
    lib->snd_pcm_hw_params_free(params);
  }
  // Also reached when the parameters could not be allocated or filled in, as the offer is then
  // still empty.
  if (offer.rates.empty()) {
    lib->snd_pcm_close(pcm);
    *reason = "the device offers none of the usual rates";
    return nullptr;
  }
  return std::make_unique<AlsaInstrument>(lib, pcm, device, channels, std::move(offer));
}

}  // namespace

// Tries the sound server first and ALSA second, and fills in `failure` with both reasons only when
// neither opens; `failure` must not be null. The server connection passes to the instrument when
// its source is found, and is otherwise closed before ALSA is tried.
std::unique_ptr<Instrument> open_sound_instrument(const std::string& name, OpenFailure* failure) {
  const char* why = nullptr;
  std::string server_reason;
  if (const PulseLibrary* lib = sound::pulse_library(&why)) {
    auto connection = std::make_unique<PulseConnection>(lib);
    if (connection->connect(&server_reason)) {
      const std::string wanted = name.empty() ? connection->default_source() : name;
      PulseConnection::Source source = connection->source(wanted);
      if (source.found) return std::make_unique<PulseInstrument>(lib, std::move(connection), std::move(source));
      // The server runs but has no such device; an ALSA name may still be one.
      server_reason = wanted.empty() ? "the sound server has no capture device"
                                     : "the sound server has no capture device " + wanted;
    }
  } else {
    server_reason = why;
  }
  const std::string device = name.empty() ? "default" : name;
  std::string alsa_reason;
  if (auto alsa = open_alsa(device, &alsa_reason, &failure->group)) return alsa;
  failure->reason = "sound server: " + server_reason + "; ALSA " + device + ": " + alsa_reason;
  return nullptr;
}

// Lists the server's sources without monitors, each with a "sound:" prefix. Without the library or
// a running server the list is empty; ALSA devices are not looked for here.
std::vector<std::string> sound_devices_present() {
  std::vector<std::string> found;
  const PulseLibrary* lib = sound::pulse_library(nullptr);
  if (!lib) return found;
  PulseConnection connection(lib);
  std::string reason;
  if (!connection.connect(&reason)) return found;
  for (const PulseConnection::Source& source : connection.sources())
    if (!source.monitor) found.push_back("sound:" + source.name);
  return found;
}

SoundServerDefaults sound_server_defaults() {
  SoundServerDefaults found;
  const PulseLibrary* lib = sound::pulse_library(nullptr);
  if (!lib) return found;
  PulseConnection connection(lib);
  std::string reason;
  if (!connection.connect(&reason)) return found;
  const PulseConnection::Defaults names = connection.defaults();
  // Set only once the connection is ready, so `running` false also covers a missing library, and
  // the two flags below then stay at their defaults.
  found.running = true;
  found.playback = !names.playback.empty();
  found.capture = !names.capture.empty();
  return found;
}

}  // namespace pc
