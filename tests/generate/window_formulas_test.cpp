// The four window formulas against their definitions, and the values the
// acquisition and the generators rely on at the ends and the middle.
#include <gtest/gtest.h>

#include <cmath>

#include "generate/window_formulas.h"
#include "reference.h"

namespace {

TEST(WindowFormulas, EveryTypeAndSizeFollowsItsFormula) {
  for (int type = 1; type <= 4; ++type) {
    for (int n : {8, 64, 1024}) {
      for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(window_value(type, i, n), reference::window(type, i, n), 1e-15)
            << "type " << type << ", n " << n << ", point " << i;
      }
    }
  }
}

TEST(WindowFormulas, EndsMiddleAndSymmetry) {
  struct Case {
    int type;
    double at_zero;
  };
  const Case cases[] = {{kHanning, 0.0}, {kHamming, 0.08}, {kBartlett, 0.0}, {kBlackman, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    for (int n : {8, 256}) {
      EXPECT_NEAR(window_value(c.type, 0, n), c.at_zero, 1e-15);
      EXPECT_DOUBLE_EQ(window_value(c.type, n / 2, n), 1.0);
      for (int k = 1; k < n / 2; ++k) {
        EXPECT_NEAR(window_value(c.type, n / 2 + k, n), window_value(c.type, n / 2 - k, n), 1e-15);
      }
    }
  }
  // Bartlett is a straight line: 1 - |u|, exactly 0.5 a quarter of the way in.
  EXPECT_DOUBLE_EQ(window_value(kBartlett, 2, 8), 0.5);
  EXPECT_DOUBLE_EQ(window_value(kBartlett, 6, 8), 0.5);
}

TEST(WindowFormulas, OnlyTheFourTypesAreWindows) {
  const struct {
    int type;
    bool window;
  } cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {9, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(is_window_type(c.type), c.window) << c.type;
    if (!c.window) {
      EXPECT_EQ(window_value(c.type, 0, 8), 1.0) << c.type;
    }
  }
}

}  // namespace
