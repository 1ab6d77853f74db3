// The fixture of the acquisition tests: the waveform block a PM97 sends, a
// headless PC with settings for an exchange at 9600 baud, both memories marked
// so that an unchanged one shows, and a fake PM97 on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/session.h"
#include "core/system_parameters.h"
#include "fake_pm97.h"
#include "support/headless_test.h"

inline constexpr double kPi = 3.14159265358979323846;

inline std::string samples() {
  std::string s;
  for (int k = 0; k < 512; ++k) s += static_cast<char>(128 + std::lround(100 * std::sin(2 * kPi * k / 64)));
  s[5] = ',';
  return s;
}

inline std::string checksum_of(const std::string& bytes) {
  unsigned sum = 0;
  for (unsigned char c : bytes) sum += c;
  return std::string(1, static_cast<char>(sum % 256));
}

// The block as the instrument sends it after its acknowledge: offset 0.5,
// scale 0.02 per count, 1 ms between samples.
inline std::string block() {
  const std::string s = samples();
  return "0#Channel A trace,x,y,0.5,z,0.02,0.001,p,q," + s + checksum_of(s);
}

class AcquisitionTest : public HeadlessTest {
 protected:
  void begin(const std::string& keys) {
    start(keys);
    params.baud_rate = 9600;
    params.wait_ticks = 2;
    params.signal_source = 3;
    params.window_type = 0;
    params.current_nb_points = 64;
    params.generated_length = 64;
    params.adc_present = 1;
    // Both memories hold a marked record, so an unchanged memory shows.
    for (int i = 0; i < 2; ++i) {
      SignalMemory m = memory(i);
      for (int k = 0; k < 1024; ++k) m.re[k] = m.im[k] = 1000.0 + i;
      set_description(m.descriptor, "before");
      m.descriptor.domain = 'F';
      m.descriptor.nb_points = 64;
    }
  }
  // The instrument: '0' to everything, the block after it for the query.
  static std::string good(const std::string& command) {
    return command.rfind("QW", 0) == 0 ? block() : "0";
  }
  std::string error_log() const {
    std::ifstream in("zqerror.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  // The settings the set-up form was given by begin() and Esc left alone.
  void expect_settings_unchanged() {
    const double baud = params.baud_rate, wait = params.wait_ticks;
    EXPECT_EQ(baud, 9600.0);
    EXPECT_EQ(wait, 2.0);
    EXPECT_EQ(int{params.signal_source}, 3);
    EXPECT_EQ(int{params.window_type}, 0);
  }
  void expect_unchanged(int index) {
    const SignalMemory m = memory(index);
    EXPECT_STREQ(m.descriptor.description, "before");
    EXPECT_EQ(m.descriptor.domain, 'F');
    EXPECT_EQ(int{m.descriptor.nb_points}, 64);
    for (int k = 0; k < 1024; ++k) ASSERT_EQ(m.re[k], 1000.0 + index) << k;
  }
  FakePm97 fake;
};

