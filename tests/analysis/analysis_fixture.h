// The fixture of the analysis tests that run the program's code in-process:
// a headless PC with a key script, fresh state, screen dumps collected, and a
// scratch working directory for "zqerror.log". Plus memory helpers and a
// direct DFT that the expected values are computed with.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/convolution.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "core/workbench.h"
#include "pc/pc.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

using Points = std::vector<std::complex<double>>;

class AnalysisTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/corvane-analysis-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_dir_ = pattern;
    std::filesystem::current_path(scratch_dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(scratch_dir_);
  }

  // Starts the headless PC on a key script and resets every piece of state.
  void start(const char* keys) {
    dumps.clear();
    pc::start_headless(keys, collect_dump, &dumps);
    pc::set_video_mode(3);
    reset_memories();
    reset_session();
    w_reset();
    k_reset();
    f_reset();
    params = default_parameters();
    reset_normalisation_answer();
    k_set_safe_point(check_floating_point);
    std::feclearexcept(FE_ALL_EXCEPT);
  }

  // Rows of one screen dump (the heading line dropped, trailing blanks cut).
  std::vector<std::string> dump_rows(size_t index) const {
    std::vector<std::string> rows;
    if (index >= dumps.size()) return rows;
    std::istringstream in(dumps[index]);
    std::string line;
    std::getline(in, line);  // "=== screen ..."
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
  }
  bool dump_contains(size_t index, const std::string& text) const {
    return index < dumps.size() && dumps[index].find(text) != std::string::npos;
  }

  static void fill(int index, const Points& points, char domain) {
    SignalMemory m = memory(index);
    for (size_t i = 0; i < points.size(); ++i) {
      m.re[i] = points[i].real();
      m.im[i] = points[i].imag();
    }
    m.descriptor.domain = domain;
    m.descriptor.nb_points = static_cast<int16_t>(points.size());
  }
  static Points contents(int index, int count) {
    Points points;
    SignalMemory m = memory(index);
    for (int i = 0; i < count; ++i) points.emplace_back(m.re[i], m.im[i]);
    return points;
  }
  static void expect_points(int index, const Points& want, double tolerance) {
    const Points got = contents(index, static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].real(), want[i].real(), tolerance) << "memory " << index << " point " << i;
      EXPECT_NEAR(got[i].imag(), want[i].imag(), tolerance) << "memory " << index << " point " << i;
    }
  }

  std::vector<std::string> dumps;

 private:
  static void collect_dump(const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  }
  std::filesystem::path previous_dir_, scratch_dir_;
};

// A test signal of n complex points that no two tests share by accident.
inline Points test_signal(int n, double seed) {
  Points x;
  for (int i = 0; i < n; ++i)
    x.emplace_back(std::sin(seed * (i + 1)) + 0.5 * ((i * 7) % 5), std::cos(seed * 1.7 * i) - 0.25 * (i % 3));
  return x;
}

// Direct DFT with the workbench's conventions: forward carries 1/N, inverse none.
inline Points reference_dft(const Points& x, bool forward) {
  const int n = static_cast<int>(x.size());
  const double pi = 3.141592653589793;
  Points out(n);
  for (int k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (int t = 0; t < n; ++t)
      sum += x[t] * std::polar(1.0, (forward ? -2.0 : 2.0) * pi * ((static_cast<long>(k) * t) % n) / n);
    out[k] = forward ? sum / static_cast<double>(n) : sum;
  }
  return out;
}
