// The PC speaker of the window: square waves of a frequency and a duration
// played through SDL audio. Without an audio device the speaker is silent and
// nothing fails.
#pragma once

#include <cstdint>
#include <vector>

namespace pc::window {

// `seconds` of a square wave of `frequency_hz` at `sample_rate`, 16-bit mono,
// between +amplitude and -amplitude, starting high.
std::vector<int16_t> square_wave(double frequency_hz, double seconds, int sample_rate, int16_t amplitude);

class Speaker {
 public:
  // Opens the default audio device; silent when there is none.
  Speaker();
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  bool available() const { return device_ != 0; }
  // Queues the tone after what still sounds; returns at once.
  void play(double frequency_hz, double seconds);

 private:
  uint32_t device_ = 0;
  int sample_rate_ = 0;
};

}  // namespace pc::window
