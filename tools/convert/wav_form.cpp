// WAV through libsndfile: the points as 32- or 64-bit float samples holding the
// values unscaled, mono (the real parts) or two channels (real, imaginary).
// Reading takes any sample format libsndfile knows, integer samples as their
// integer values (not scaled into -1..1), one or two channels.
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>

#include "signal_forms.h"

namespace {

constexpr sf_count_t kMaxPoints = 1024;

}  // namespace

bool read_wav(const std::string& path, Signal* signal, std::string* error) {
  *signal = Signal{};
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    *error = "cannot read " + path + " as a sound file: " + sf_strerror(nullptr);
    return false;
  }
  bool good = false;
  if (info.channels > 2) {
    *error = path + " has " + std::to_string(info.channels) +
             " channels; a memory takes one (real) or two (real, imaginary)";
  } else if (info.frames > kMaxPoints) {
    *error = path + " holds " + std::to_string(info.frames) + " samples; a memory holds at most 1024";
  } else {
    sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);  // the values as stored
    std::vector<double> frames(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_double(file, frames.data(), info.frames);
    if (got != info.frames) {
      *error = path + " is cut short: " + std::to_string(got) + " of " + std::to_string(info.frames) +
               " samples could be read";
    } else {
      for (sf_count_t i = 0; i < info.frames; ++i) {
        signal->re.push_back(frames[static_cast<size_t>(i * info.channels)]);
        signal->im.push_back(info.channels == 2 ? frames[static_cast<size_t>(i * 2 + 1)] : 0.0);
      }
      good = true;
    }
  }
  sf_close(file);
  return good;
}

bool write_wav(const std::string& path, const Signal& signal, const WavOptions& options, std::string* error) {
  SF_INFO info{};
  info.samplerate = options.rate;
  info.channels = options.stereo ? 2 : 1;
  info.format = SF_FORMAT_WAV | (options.float32 ? SF_FORMAT_FLOAT : SF_FORMAT_DOUBLE);
  const std::string temporary = path + ".~" + std::to_string(getpid());
  SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
  if (!file) {
    *error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Samples beyond -1..1 are written as they are, not clipped; no PEAK chunk,
  // which some readers (scipy.io.wavfile) warn about.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  std::vector<double> frames;
  for (size_t i = 0; i < signal.re.size(); ++i) {
    frames.push_back(signal.re[i]);
    if (options.stereo) frames.push_back(signal.im[i]);
  }
  const auto count = static_cast<sf_count_t>(signal.re.size());
  bool good = sf_writef_double(file, frames.data(), count) == count;
  good = sf_close(file) == 0 && good;
  if (good && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  *error = "cannot write " + path;
  return false;
}
