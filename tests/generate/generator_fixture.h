// The fixture of the generator tests that run the dialogs in-process on the
// headless PC, with fresh state (the random source back at its start), and the
// checks of a generated record they share with the generation submenu's test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/system_parameters.h"
#include "generate/random_source.h"
#include "pc/pc.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"
#include "support/headless_test.h"
#include "reference.h"

// A settings member by value: the record is packed, so its members are never
// bound to references (as EXPECT_EQ would).
template <typename T>
T setting(T value) {
  return value;
}

class GeneratorDialogTest : public HeadlessTest {};

inline bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

inline void expect_record(int index, int n, const char* description, const std::vector<double>& want,
                          double tolerance) {
  const SignalMemory m = memory(index);
  EXPECT_EQ(m.descriptor.domain, 'T');
  EXPECT_EQ(m.descriptor.nb_points, n);
  EXPECT_STREQ(m.descriptor.description, description);
  EXPECT_EQ(setting(params.generated_length), n);
  for (int i = 0; i < n; ++i) {
    ASSERT_NEAR(m.re[i], want[i], tolerance) << "point " << i;
    ASSERT_EQ(m.im[i], 0.0) << "point " << i;
  }
}

inline std::vector<double> dual_sine(int n, double f1, double a1, double phase, double f2, double a2) {
  using reference::kPi;
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / n;
    v[i] = a1 * std::sin(2 * kPi * f1 * x + 2 * kPi * phase / 360) + a2 * std::sin(2 * kPi * f2 * x);
  }
  return v;
}
