// Square waves queued on an SDL audio device opened for 16-bit mono. A tone
// starts high and holds each half period for frequency-exact sample counts (the
// phase is carried in doubles, so long tones keep their pitch).
#include "pc/window/speaker.h"

#include "pc/sound/sound_instrument.h"
#include "pc/window/sdl_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pc::window {

std::vector<int16_t> square_wave(double frequency_hz, double seconds, int sample_rate, int16_t amplitude) {
  std::vector<int16_t> samples;
  if (!(frequency_hz > 0) || !(seconds > 0) || sample_rate <= 0) return samples;
  const size_t count = size_t(std::lround(seconds * sample_rate));
  samples.resize(count);
  const double half_periods_per_sample = 2 * frequency_hz / sample_rate;
  for (size_t i = 0; i < count; ++i) {
    const double half_periods = std::floor(double(i) * half_periods_per_sample);
    samples[i] = std::fmod(half_periods, 2.0) == 0 ? amplitude : int16_t(-amplitude);
  }
  return samples;
}

namespace {

// Standard error sent to /dev/null for a while: ALSA's library writes there when
// the machine has no sound card, which is no failure of the program.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// Whether SDL's sound may start. Its PulseAudio driver, which it tries first
// (or is told to use), reads the server's default devices without looking and
// crashes against a server that names none: one with a capture device only, as
// a machine that records from its line input may run. Such a server has nothing
// to play a tone on, so the speaker stays silent there.
bool sdl_sound_may_start() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver && *driver && std::strstr(driver, "pulse") == nullptr) return true;
  const SoundServerDefaults server = sound_server_defaults();
  return !server.running || (server.playback && server.capture);
}

}  // namespace

Speaker::Speaker() {
  const SdlLibrary* sdl = sdl_library();
  if (!sdl) return;
  QuietStderr quiet;
  if (!sdl_sound_may_start()) return;
  if (sdl->SDL_WasInit(SDL_INIT_AUDIO) == 0 && sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;  // short buffers: a tone starts without a noticeable delay
  SDL_AudioSpec got{};
  device_ = sdl->SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return;
  sample_rate_ = got.freq;
  sdl->SDL_PauseAudioDevice(device_, 0);
}

Speaker::~Speaker() {
  const SdlLibrary* sdl = sdl_library();
  if (sdl && device_ != 0) sdl->SDL_CloseAudioDevice(device_);
}

void Speaker::play(double frequency_hz, double seconds) {
  const SdlLibrary* sdl = sdl_library();
  if (!sdl || device_ == 0) return;
  const std::vector<int16_t> samples = square_wave(frequency_hz, seconds, sample_rate_, 8000);
  if (!samples.empty())
    sdl->SDL_QueueAudio(device_, samples.data(), uint32_t(samples.size() * sizeof(int16_t)));
}

}  // namespace pc::window
