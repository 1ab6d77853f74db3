// Memory arithmetic, the factor dialog, the compatibility check and the
// complex operator submenu, run in-process on the headless PC with memory 0
// and memory 1 active; expected values come from std::complex.
#include <cmath>
#include <cstring>
#include <functional>

#include "analysis/arithmetic.h"
#include "analysis_fixture.h"

namespace {

using Std = std::complex<double>;

// Loads memory 0 with a_ and memory 1 with b_, so each test can apply std::complex to the same
// constants and compare. The order in a test matters: start gives fresh state, the operands are
// loaded after it, and the code under test then overwrites the active memory, so the operands have
// to be reloaded before another run.
class ArithmeticTest : public AnalysisTest {
 protected:
  // Eight points each, the divisor without zeros.
  const Points a_ = {{1, 2}, {-3, 0.5}, {0, -4}, {2.5, 2.5}, {7, -1}, {-0.25, 6}, {3, 3}, {-8, -2}};
  // The complex operator test also divides b_ by a_, when memory 1 is active, so a_ must stay free
  // of 0 + 0j as well.
  const Points b_ = {{3, 4}, {1, -1}, {-2, 0}, {0, 5}, {0.5, 0.5}, {-6, 2}, {1, 0}, {4, -3}};
  // The descriptions "zero" and "one" are markers: an operation that relabels the wrong memory is
  // caught because its marker is gone.
  void load_operands(char domain = 'T') {
    fill(0, a_, domain);
    fill(1, b_, domain);
    set_description(memory(0).descriptor, "zero");
    set_description(memory(1).descriptor, "one");
  }
};

TEST_F(ArithmeticTest, TwoMemoryOperationsWriteMemory0WithMemory1IntoTheActiveMemory) {
  struct Case {
    void (*run)();
    std::function<Std(Std, Std)> op;
    const char* description;
  };
  // memory_div returns a count, so it goes through a lambda that drops the result and converts to
  // the void function pointer.
  const Case cases[] = {
      {memory_add, [](Std a, Std b) { return a + b; }, "ADD : [0] + [1]"},
      {memory_sub, [](Std a, Std b) { return a - b; }, "SUB : [0] - [1]"},
      {memory_mul, [](Std a, Std b) { return a * b; }, "MUL : [0] * [1]"},
      {[] { memory_div(); }, [](Std a, Std b) { return a / b; }, "DIV : [0] / [1]"},
  };
  for (const auto& c : cases) {
    // The operand order must not follow the active memory. With memory 1 active, the first point
    // of SUB is still (1 + 2j) - (3 + 4j) = -2 - 2j, and it replaces the 3 + 4j it was computed
    // from.
    for (int active = 0; active < 2; ++active) {
      SCOPED_TRACE(testing::Message() << c.description << ", memory " << active << " active");
      start("");
      load_operands('F');
      session.active_memory = static_cast<int16_t>(active);
      c.run();
      Points want;
      for (size_t i = 0; i < a_.size(); ++i) want.push_back(c.op(a_[i], b_[i]));
      expect_points(active, want, 1e-12);
      expect_points(1 - active, active == 0 ? b_ : a_, 0.0);
      EXPECT_STREQ(memory(active).descriptor.description, c.description);
      EXPECT_STREQ(memory(1 - active).descriptor.description, active == 0 ? "one" : "zero");
      EXPECT_EQ(memory(active).descriptor.domain, 'F');
      EXPECT_EQ(static_cast<int>(memory(active).descriptor.nb_points), 8);
    }
  }
}

TEST_F(ArithmeticTest, DivisionKeepsPointsWhoseDivisorIsZeroAndCountsThem) {
  start("");
  fill(0, {{-5, 10}, {1, 1}, {8, 8}, {2, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 'T');
  fill(1, {{3, 4}, {0, 0}, {0, 2}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}, 'T');
  session.active_memory = 1;
  // Points 1 and 3 have a zero divisor, hence 2. Memory 1 is active, so the points kept are its
  // own zeros and not the dividends 1 + 1j and 2 + 2j. Point 0 is divided as usual: (-5 + 10j) /
  // (3 + 4j) = 1 + 2j.
  EXPECT_EQ(memory_div(), 2);
  expect_points(1, {{1, 2}, {0, 0}, {4, -4}, {0, 0}}, 1e-15);
  EXPECT_STREQ(memory(1).descriptor.description, "DIV : [0] / [1]");
  // These flags are sticky, so a division carried out at a zero divisor would still show here
  // after the loop has ended.
  EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0);
}

// A divisor whose squared modulus underflows or overflows is divided all the
// same, by DIV and by the deconvolution of spectra; only 0 + 0j keeps its point.
TEST_F(ArithmeticTest, TinyAndHugeDivisorsAreDividedByDivAndDeconvolution) {
  // Squaring 1e-170 gives 0 and squaring 1e200 gives infinity in a double, so a zero test or a
  // quotient built on the plain squared modulus would go wrong at points 0, 1 and 3. Point 3 by
  // hand: (-1 + 4j) / (-1e-180j) = (-1 + 4j) * 1e180j = -4e180 - 1e180j.
  struct Case {
    const char* name;
    void (*run)();
  } cases[] = {{"DIV", [] { memory_div(); }}, {"DECONV", deconvolution}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start("");
    fill(0, {{2, 2}, {5, 5}, {7, 7}, {-1, 4}}, 'F');
    fill(1, {{1e-170, 0}, {1e200, 0}, {0, 0}, {0, -1e-180}}, 'F');  // point 2 stays 0 + 0j
    session.active_memory = 1;
    // Cleared right before the run, so that the check below sees only flags raised by the
    // operation itself.
    std::feclearexcept(FE_ALL_EXCEPT);
    c.run();
    // 1e200 squared overflows inside the test of the divisor only: no error 4 follows.
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0);
    const Points want = {{2e170, 2e170}, {5e-200, 5e-200}, {0, 0}, {-4e180, -1e180}};
    // The tolerance is relative because the results run from 5e-200 to 4e180: an absolute one
    // would accept 0 for point 1 and be out of reach for point 0. For point 2 it becomes 0, so
    // that point has to be exactly 0.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(memory(1).re[i], want[i].real(), 1e-15 * std::abs(want[i].real())) << i;
      EXPECT_NEAR(memory(1).im[i], want[i].imag(), 1e-15 * std::abs(want[i].imag())) << i;
    }
  }
}

TEST_F(ArithmeticTest, IncompatibleMemoriesAreReportedAndLeftAlone) {
  struct Case {
    int16_t count1;
    char domain1;
    std::vector<const char*> messages;
  };
  const Case cases[] = {
      {128, 'T', {"Spectra sizes are not compatible !"}},
      {64, 'F', {"Spectra domains are not compatible !"}},
      {128, 'F', {"Spectra sizes are not compatible !", "Spectra domains are not compatible !"}},
  };
  for (const auto& c : cases) {
    // The unary plus turns the lambda into a plain function pointer, since the elements of a
    // braced list in a range loop must all have one type.
    for (void (*op)() : {memory_add, memory_sub, memory_mul, +[] { memory_div(); }}) {
      std::string keys;
      // One dump and one dismissing key per expected message: two mismatches need
      // "<dump>A<dump>A".
      for (size_t i = 0; i < c.messages.size(); ++i) keys += "<dump>A";
      start(keys.c_str());
      const Points x = test_signal(64, 0.3), y = test_signal(64, 0.9);
      fill(0, x, 'T');
      fill(1, y, c.domain1);
      // Set after fill, which derives the count from the 64 points it stores. Only the descriptor
      // claims 128.
      memory(1).descriptor.nb_points = c.count1;
      set_description(memory(0).descriptor, "zero");
      op();
      ASSERT_EQ(dumps.size(), c.messages.size());
      for (size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_TRUE(dump_contains(i, c.messages[i])) << dumps[i];
        EXPECT_TRUE(dump_contains(i, "#21")) << dumps[i];
      }
      expect_points(0, x, 0.0);
      expect_points(1, y, 0.0);
      EXPECT_STREQ(memory(0).descriptor.description, "zero");
    }
  }
}

// The script holds three keys because three messages appear: none in the first call, one for the
// count 0 against 16, then two once the domain differs as well.
TEST_F(ArithmeticTest, CheckCompatibleCountsFailuresAndPassesTwoEmptyMemories) {
  start("AAA");
  EXPECT_EQ(check_compatible(), 0);
  memory(1).descriptor.nb_points = 16;
  EXPECT_EQ(check_compatible(), 1);
  memory(1).descriptor.domain = 'T';
  EXPECT_EQ(check_compatible(), 2);
}

// With a count of 0 no point is touched, so the 42 stays, yet the operation still labels its
// result.
TEST_F(ArithmeticTest, EmptyMemoriesStillGetTheDescription) {
  start("");
  memory(0).re[0] = 42.0;
  memory_add();
  EXPECT_EQ(memory(0).re[0], 42.0);
  EXPECT_STREQ(memory(0).descriptor.description, "ADD : [0] + [1]");
}

TEST_F(ArithmeticTest, FactorDialogScalesTheActiveMemory) {
  struct Case {
    const char* keys;
    double factor;
  };
  const Case cases[] = {
      {"2.5<Enter>", 2.5},
      {"-0.125<Enter>", -0.125},
      {"<Esc>", 1.0},                          // Esc uses the value the field holds
      {"10001<Enter><C-Home>3<Enter>", 3.0},   // 10001 is refused, the field stays open
      {"10001<Enter>3<Enter>", 3.0},           // and the next key starts a new entry
      {"-10000<Enter>", -10000.0},             // the bounds are inclusive
      {"7<Esc>", 7.0},                         // after Esc the typed value is used
      {"10001<Esc>", 1.0},                     // unless the range refuses it: then the
      {"-20000<Esc>", 1.0},                    // factor the form opened with
      {"10001<Enter><Esc>", 1.0},
  };
  for (const auto& c : cases) {
    for (int active = 0; active < 2; ++active) {
      SCOPED_TRACE(testing::Message() << c.keys << ", memory " << active << " active");
      start(c.keys);
      load_operands('T');
      session.active_memory = static_cast<int16_t>(active);
      const Points before = active == 0 ? a_ : b_;
      memory_factor();
      Points want;
      for (const auto& p : before) want.push_back(p * c.factor);
      // Zero tolerance asks for a single rounded multiplication per component, which is what
      // std::complex does with a real factor.
      expect_points(active, want, 0.0);
      expect_points(1 - active, active == 0 ? b_ : a_, 0.0);
      EXPECT_STREQ(memory(active).descriptor.description, "FACTOR");
      EXPECT_EQ(memory(active).descriptor.domain, 'T');
    }
  }
}

TEST_F(ArithmeticTest, FactorDialogLayout) {
  start("<dump><Esc>");
  load_operands();
  memory_factor();
  ASSERT_EQ(dumps.size(), 1u);
  const auto rows = dump_rows(0);
  // The field sits on row 1 of a window whose interior starts on row 7.
  ASSERT_GT(rows.size(), 8u);
  // The value is right-aligned: four blanks and the nine characters of +1.000000 make a field of
  // 13.
  const std::string field = std::string("Scale factor [ -10000 - +10000 ]  ") + "    +1.000000";
  EXPECT_NE(rows[8].find(field), std::string::npos) << rows[8];
  // The frame lies just outside the interior, on rows 6 and 10 and columns 14 and 65.
  expect_window(0, 15, 7, 50, 3);
  // column_of counts characters. A byte offset would be too large, as the frame character to the
  // left takes three bytes in UTF-8.
  EXPECT_EQ(column_of(rows[8], field), 16) << rows[8];
}

// The complex operator submenu: the active memory is the first operand.
TEST_F(ArithmeticTest, ComplexOperatorsWorkOnTheActiveMemoryWithTheOtherAsOperand) {
  constexpr double kPi = 3.141592653589793;
  // The true angle, on the axes too (the operands hold -2, -4j, +5j and 1).
  const auto argument = [&](Std a) {
    // The origin is set apart because atan2 of two zeros depends on their signs: it gives 180
    // degrees when the real part is -0.
    return a == Std(0, 0) ? 0.0 : std::atan2(a.imag(), a.real()) * 180 / kPi;
  };
  struct Case {
    const char* keys;
    std::function<Std(Std, Std)> op;
  };
  const Case cases[] = {
      {"A ", [](Std a, Std b) { return a + b; }},
      {"s ", [](Std a, Std b) { return a - b; }},
      {"Y ", [](Std a, Std b) { return a * b; }},
      {"D ", [](Std a, Std b) { return a / b; }},
      {"F-2<Enter> ", [](Std a, Std) { return a * -2.0; }},
      {"R ", [](Std a, Std) { return Std(a.real(), 0); }},
      {"i ", [](Std a, Std) { return Std(a.imag(), 0); }},
      {"C ", [](Std a, Std) { return std::conj(a); }},
      {"O ", [](Std a, Std) { return Std(std::abs(a), 0); }},
      {"G ", [&](Std a, Std) { return Std(argument(a), 0); }},
      {"P ", [&](Std a, Std) { return Std(std::abs(a), argument(a)); }},
      {"T ", [](Std a, Std) { return std::polar(a.real(), a.imag() * kPi / 180); }},
      // Polar then cartesian gives the point back.
      {"PT ", [](Std a, Std) { return a; }},
      {"AA ", [](Std a, Std b) { return a + b + b; }},
      {" ", [](Std a, Std) { return a; }},
  };
  // The final space leaves the submenu, and the keys before it act one after the other on the
  // latest result: "AA " takes point 0 from 1 + 2j to 4 + 6j and then to 7 + 10j. Lower-case
  // letters are accepted too.
  for (const auto& c : cases) {
    for (int active = 0; active < 2; ++active) {
      SCOPED_TRACE(testing::Message() << '"' << c.keys << "\", memory " << active << " active");
      start(c.keys);
      load_operands('F');
      session.active_memory = static_cast<int16_t>(active);
      const Points& mine = active == 0 ? a_ : b_;
      const Points& other = active == 0 ? b_ : a_;
      complex_operator_menu();
      Points want;
      // Unlike memory_sub, the submenu swaps operands with the active memory: with memory 1
      // active, S gives (3 + 4j) - (1 + 2j) = 2 + 2j at point 0.
      for (size_t i = 0; i < mine.size(); ++i) want.push_back(c.op(mine[i], other[i]));
      expect_points(active, want, 1e-12);
      expect_points(1 - active, other, 0.0);
      // This holds for the lone space too, so leaving without an operator still relabels the
      // active memory.
      EXPECT_STREQ(memory(active).descriptor.description, "COMPLEX OP");
      EXPECT_EQ(memory(active).descriptor.domain, 'F');
    }
  }
}

TEST_F(ArithmeticTest, ComplexOperatorsIgnoreTheOtherMemorysCountAndDomain) {
  start("A ");
  fill(0, {{1, 1}, {2, 2}, {3, 3}}, 'T');
  fill(1, {{10, 0}, {20, 0}, {30, 0}, {40, 0}}, 'F');
  memory(1).descriptor.nb_points = 0;
  complex_operator_menu();
  // The active memory's count of 3 sets the range. Point 3 stays 0, which shows that the 40 beyond
  // it was not added.
  expect_points(0, {{11, 1}, {22, 2}, {33, 3}, {0, 0}}, 0.0);
}

TEST_F(ArithmeticTest, ComplexOperatorMenuRingsForUnknownKeysAndShowsItsText) {
  start("X<dump> ");
  load_operands();
  // The beep count is compared with its value before the menu, so earlier beeps do not matter.
  const int beeps = pc::beep_count();
  complex_operator_menu();
  EXPECT_EQ(pc::beep_count(), beeps + 1);
  expect_points(0, a_, 0.0);
  ASSERT_EQ(dumps.size(), 1u);
  const auto rows = dump_rows(0);
  ASSERT_GT(rows.size(), 21u);
  EXPECT_EQ(rows[18], "Select the complex operator :");
  EXPECT_EQ(rows[20], "(A)dd  (S)ubstract  multipl(Y)  (D)ivide  (F)actor");
  EXPECT_EQ(rows[21], "(R)eal_part  (I)maginary_part  (C)onjugate");
  EXPECT_EQ(rows[22], "m(O)dulus  ar(G)ument  (P)olar  car(T)esian");
}

// A divisor point of 0 + 0j: no check, the floating-point report (error 4)
// comes at the next key wait, and the operation has gone on with the others.
TEST_F(ArithmeticTest, ComplexDivisionByZeroRaisesTheFloatingPointReport) {
  // D works through all three points, the report then appears at the next key wait where the dump
  // catches it, A dismisses it and the space leaves the submenu.
  start("D<dump>A ");
  fill(0, {{1, 2}, {-5, 10}, {3, 3}}, 'T');
  fill(1, {{0, 0}, {3, 4}, {0, 0}}, 'T');
  complex_operator_menu();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_TRUE(dump_contains(0, "A div_by_zero or floating point error has occured !")) << dumps[0];
  EXPECT_TRUE(dump_contains(0, "#4")) << dumps[0];
  // Here a zero divisor yields NaN in both parts, whereas memory_div keeps the point.
  EXPECT_TRUE(std::isnan(memory(0).re[0]) && std::isnan(memory(0).im[0]));
  EXPECT_DOUBLE_EQ(memory(0).re[1], 1.0);
  EXPECT_DOUBLE_EQ(memory(0).im[1], 2.0);
  EXPECT_TRUE(std::isnan(memory(0).re[2]) && std::isnan(memory(0).im[2]));
  EXPECT_STREQ(memory(0).descriptor.description, "COMPLEX OP");
}

}  // namespace
