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
#include "support/headless_test.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "pc/pc.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

using Points = std::vector<std::complex<double>>;

class AnalysisTest : public HeadlessTest {
 protected:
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
  // The character (UTF-8) shown at a 0-based screen column of a dump row.
  static std::string cell(const std::string& row, size_t column) {
    size_t at = 0;
    for (size_t c = 0; c < column && at < row.size(); ++c) at = next_character(row, at);
    return at < row.size() ? row.substr(at, next_character(row, at) - at) : std::string(" ");
  }
  // The 0-based screen column where text starts in a dump row, or -1.
  static int column_of(const std::string& row, const std::string& text) {
    const size_t at = row.find(text);
    if (at == std::string::npos) return -1;
    int column = 0;
    for (size_t i = 0; i < at; i = next_character(row, i)) ++column;
    return column;
  }
  // Checks that a dump shows the single-line frame of a window whose interior
  // starts at the 0-based screen column and row and has the given size.
  void expect_window(size_t dump, int column, int row, int width, int height) const {
    const auto rows = dump_rows(dump);
    ASSERT_GT(rows.size(), static_cast<size_t>(row + height));
    EXPECT_EQ(cell(rows[row - 1], column - 1), "\u250C") << rows[row - 1];
    EXPECT_EQ(cell(rows[row - 1], column + width), "\u2510") << rows[row - 1];
    EXPECT_EQ(cell(rows[row + height], column - 1), "\u2514") << rows[row + height];
    EXPECT_EQ(cell(rows[row + height], column + width), "\u2518") << rows[row + height];
    for (int r = row; r < row + height; ++r) {
      EXPECT_EQ(cell(rows[r], column - 1), "\u2502") << rows[r];
      EXPECT_EQ(cell(rows[r], column + width), "\u2502") << rows[r];
    }
  }
  // True when the key script still holds a key nobody read.
  static bool keys_left() {
    uint16_t key = 0;
    return pc::poll_key(&key);
  }

 private:
  static size_t next_character(const std::string& text, size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
  }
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
