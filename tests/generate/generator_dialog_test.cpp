// The generators end to end through their dialogs on the headless PC: the
// forms' texts and values, what typed keys store, the refused values, Esc, the
// records written into the active memory, and error 27.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/session.h"
#include "generate/generator.h"
#include "generator_fixture.h"
#include "reference.h"
#include "support/screen.h"

namespace {

using reference::kPi;

// A dump row from a 0-based column on, or "" when the row is shorter.
std::string from_column(const std::string& row, size_t column) {
  // Dumps are UTF-8: the box-drawing borders take three bytes each.
  size_t byte = 0;
  for (size_t c = 0; c < column && byte < row.size(); ++c) {
    const unsigned char lead = static_cast<unsigned char>(row[byte]);
    byte += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  }
  return byte < row.size() ? row.substr(byte) : "";
}

// ---- The general parameters form and the signal forms ------------------------

TEST_F(GeneratorDialogTest, OneEnterAcceptsTheGeneralFormAndTheDualSineFormShowsItsValues) {
  start("<dump><Enter><dump><Enter><Enter><Enter><Enter><Enter>");
  generate_signal();

  ASSERT_EQ(dumps.size(), 2u);
  // The window's interior starts at screen column 3, row 3.
  EXPECT_NE(dump_row(0, 2).find(" Signal general parameters "), std::string::npos);
  const struct {
    int row;
    std::string text;
  } general[] = {
      {4, "   Signals :       Windows :     ADC Nb of bits [ 0 - 19 ]      0.0"},
      {5, " 1 Dual_sinus      Hanning       Sampling jitter [ 0 - 100 ]    0.0"},
      {6, " 2 Square_wave     Hamming"},
      {7, " 3 Cardinal_sin    Bartlett      Signal delay     [ 0 - 1 ]   0.000"},
      {8, " 4 Integral_sin    Blackmann     Signal duration  [ 0 - 1 ]   1.000"},
      {9, " 5 Calib_ADC                     Remove DC_compo.   [ Y,N ]   N"},
      {10, " 6 Decay_exponetial              Window type      [ 0 - 4 ]   0"},
      {11, " 7 Sawtooth                      Signal type      [ 0 - 7 ]   1"},
  };
  for (const auto& line : general) {
    EXPECT_TRUE(starts_with(from_column(dump_row(0, line.row), 3), line.text))
        << "row " << line.row << ": " << dump_row(0, line.row);
  }
  // The form starts on the signal type.
  EXPECT_EQ(dump_cursor(0), std::make_pair(12, 66));

  EXPECT_NE(dump_row(1, 12).find(" Dual Sinus Generator "), std::string::npos);
  const struct {
    int row;
    std::string text;
  } dual[] = {
      {14, " Sinus #1"},
      {15, "    Frequency  [ 0 - 1000 ]          10.00000 Hz"},
      {16, "    Amplitude  [ 0 - 1000000 ]        1.00000 V"},
      {17, "    Phase at origin [ 0 - 360 ]       0.00000 Deg"},
      {19, " Sinus #2"},
      {20, "    Frequency  [ 0 - 1000 ]          50.00000 Hz"},
      {21, "    Amplitude  [ 0 - 1000000 ]        0.50000 V"},
  };
  for (const auto& line : dual) {
    EXPECT_TRUE(starts_with(from_column(dump_row(1, line.row), 22), line.text))
        << "row " << line.row << ": " << dump_row(1, line.row);
  }
  EXPECT_EQ(dump_cursor(1), std::make_pair(16, 57));

  expect_record(0, 512, "Dual sinus", dual_sine(512, 10, 1, 0, 50, 0.5), 1e-12);
  EXPECT_NE(screen_text().find("Computing ! Please wait ...."), std::string::npos);
  EXPECT_EQ(w_current(), kNoWindow);  // both forms closed
}

TEST_F(GeneratorDialogTest, EachSignalTypeOpensItsOwnForm) {
  struct Case {
    const char* keys;  // the type in the general form, a dump, then one Enter per field
    int window_row, window_column;
    const char* title;
    std::vector<std::string> fields;  // from the interior's column 1, rows 1, 2, ...
    const char* description;
  };
  const Case cases[] = {
      {"2<Enter><dump><Enter><Enter><Enter>", 13, 30, " Square wave generator ",
       {"Frequency  [ 0 - 1000 ]        10.00000 Hz", "Cyclic ratio [ 0 - 100 ]       50.00000 %",
        "Amplitude [ 0 - 1000000 ]       1.00000 V"},
       "Square wave"},
      {"3<Enter><dump><Enter><Enter><Enter>", 13, 22, " Cardinal sine generator ",
       {"Maximum frequency [ 0 - 1000 ]          50.00000 Hz",
        "Relative phase position [ 0 - 1 ]        0.50000",
        "Amplitude   [ 0 - 1000000 ]              1.00000 V"},
       "Cardinal sine"},
      {"4<Enter><dump><Enter><Enter><Enter>", 13, 22, " Integral sine generator ",
       {"Maximum frequency [ 0 - 1000 ]          50.00000 Hz",
        "Relative phase position [ 0 - 1 ]        0.50000",
        "Amplitude   [ 0 - 1000000 ]              1.00000 V"},
       "Integral sine"},
      {"6<Enter><dump><Enter><Enter>", 13, 23, " Decaying exponential generator ",
       {"Time constant     [ 0.001 - 1000 ]       0.10000 s",
        "Initial amplitude [ -1000 - 1000 ]      +1.00000 V"},
       "Decaying expo."},
      {"7<Enter><dump><Enter><Enter>", 13, 25, " Sawtooth generator ",
       {"Frequency     [ 1 - 1000 ]          10.00000 Hz", "Amplitude pp.  [ -1000 - 1000 ]     +1.00000 V"},
       "Sawtooth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    start(c.keys);
    generate_signal();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_NE(dump_row(0, c.window_row - 1).find(c.title), std::string::npos) << dump_row(0, c.window_row - 1);
    for (size_t k = 0; k < c.fields.size(); ++k) {
      const int row = c.window_row + 1 + static_cast<int>(k);
      EXPECT_TRUE(starts_with(from_column(dump_row(0, row), c.window_column + 1), c.fields[k]))
          << "row " << row << ": " << dump_row(0, row);
    }
    EXPECT_EQ(dump_cursor(0).first, c.window_row + 2);  // on the first field
    EXPECT_STREQ(memory(0).descriptor.description, c.description);
    EXPECT_EQ(memory(0).descriptor.nb_points, 512);
  }
}

TEST_F(GeneratorDialogTest, TypedValuesGoIntoTheSettingsAndShapeTheRecord) {
  // 4 bits, jitter 10, delay 0.25, duration 0.5, DC removed, Hamming, cardinal
  // sine; then maximum frequency 20, peak at 0.5, amplitude 2.
  start("<C-PgUp>4<Enter>10<Enter>0.25<Enter>0.5<Enter>y23<Enter>20<Enter>0.5<Enter>2<Enter>");
  params.current_nb_points = 256;
  session.active_memory = 1;
  generate_signal();

  EXPECT_EQ(setting(params.adc_bits), 4);
  EXPECT_EQ(setting(params.sampling_jitter), 10);
  EXPECT_EQ(setting(params.signal_delay), 0.25);
  EXPECT_EQ(setting(params.signal_duration), 0.5);
  EXPECT_EQ(setting(params.remove_dc), 1);
  EXPECT_EQ(setting(params.window_type), 2);
  EXPECT_EQ(setting(params.signal_type), 3);
  EXPECT_EQ(setting(params.isine_max_frequency), 20);
  EXPECT_EQ(setting(params.isine_phase_position), 0.5);
  EXPECT_EQ(setting(params.isine_amplitude), 2);

  const int n = 256;
  reference::Lcg lcg;
  std::vector<double> want(n);
  for (int i = 0; i < n; ++i) {
    const double x = (i + lcg.deviate() * 10 / 50.0) / n;
    const double y = 2 * kPi * 20 * (x - 0.5);
    want[i] = (y == 0 ? 2.0 : 2 * std::sin(y) / y) * reference::window(2, i, n);
  }
  const double lo = *std::min_element(want.begin(), want.end());
  const double hi = *std::max_element(want.begin(), want.end());
  const double step = (hi - lo) / 17;
  for (double& v : want) v = std::floor((v - lo) / step) * step + lo;
  for (int i = 0; i < n; ++i) {
    if (i < 64 || i > 192) want[i] = 0;
  }
  double mean = 0;
  for (double v : want) mean += v / n;
  for (double& v : want) v -= mean;
  expect_record(1, n, "Cardinal sine", want, 1e-9);
  EXPECT_EQ(memory(0).descriptor.domain, '-');  // the other memory is not touched
}

// A refused value keeps the cursor in its field; Esc then ends the form and the
// field goes back to the value it opened with.
TEST_F(GeneratorDialogTest, RefusedValuesKeepTheCursorInTheirFieldAndEscDropsThem) {
  struct Case {
    const char* keys;
    int cursor_row;  // counted from 1
    std::function<void()> check;
  };
  const Case cases[] = {
      {"<C-PgUp>25<Enter><dump><Esc>", 5, [] { EXPECT_EQ(setting(params.adc_bits), 0); }},
      {"<C-PgUp>5<Enter>150<Enter><dump><Esc>", 6,
       [] {
         EXPECT_EQ(setting(params.adc_bits), 5);
         EXPECT_EQ(setting(params.sampling_jitter), 0);
       }},
      {"<C-PgUp><Enter><Enter>1.5<Enter><dump><Esc>", 8, [] { EXPECT_EQ(setting(params.signal_delay), 0); }},
      // delay 0.75 accepted, then a duration of 0.5 would pass the end of the
      // record: the duration opened with comes back (the gate is held at the end)
      {"<C-PgUp><Enter><Enter>0.75<Enter>0.5<Enter><dump><Esc>", 9,
       [] {
         EXPECT_EQ(setting(params.signal_delay), 0.75);
         EXPECT_EQ(setting(params.signal_duration), 1.0);
       }},
      {"<C-PgUp><Enter><Enter><Enter><Enter>x<dump><Esc>", 10, [] { EXPECT_EQ(setting(params.remove_dc), 0); }},
      {"<Up>7<dump><Esc>", 11, [] { EXPECT_EQ(setting(params.window_type), 0); }},
      // 3 accepted before does not count: the form opened with 0
      {"<Up>3<Up>7<dump><Esc>", 11, [] { EXPECT_EQ(setting(params.window_type), 0); }},
      {"9<Enter><dump><Esc>", 12, [] { EXPECT_EQ(setting(params.signal_type), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    generate_signal();  // Esc skips the signal's form; the computation still runs
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dump_cursor(0).first, c.cursor_row);
    EXPECT_NE(dump_row(0, 2).find(" Signal general parameters "), std::string::npos);
    c.check();
    EXPECT_EQ(memory(0).descriptor.domain, 'T');
    EXPECT_EQ(memory(0).descriptor.nb_points, 512);
  }
}

TEST_F(GeneratorDialogTest, ADelayAndDurationThatFitAreAccepted) {
  // 0.25 + 0.75 is exactly 1: accepted, and the form goes on to the type field.
  start("<C-PgUp><Enter><Enter>0.25<Enter>0.75<Enter><Enter><Enter>5<Enter>");
  generate_signal();
  EXPECT_EQ(setting(params.signal_delay), 0.25);
  EXPECT_EQ(setting(params.signal_duration), 0.75);
  std::vector<double> want(512, 0.0);
  for (int i = 128; i < 512; ++i) want[i] = i % 2;
  expect_record(0, 512, "Calibration pattern", want, 0);
}

TEST_F(GeneratorDialogTest, NoBitsDiscardsTheJitter) {
  struct Case {
    const char* keys;
    double bits, jitter;
  };
  const Case cases[] = {{"<C-PgUp>0<Enter>50<Enter><Esc>", 0, 0}, {"<C-PgUp>3<Enter>50<Enter><Esc>", 3, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    params.adc_bits = 8;
    generate_signal();
    EXPECT_EQ(setting(params.adc_bits), c.bits);
    EXPECT_EQ(setting(params.sampling_jitter), c.jitter);
  }
}

TEST_F(GeneratorDialogTest, EscInTheSignalFormKeepsWhatWasTypedAndStillComputes) {
  start("<Enter>77<Esc>");
  generate_signal();
  EXPECT_EQ(setting(params.sin1_frequency), 77);
  expect_record(0, 512, "Dual sinus", dual_sine(512, 77, 1, 0, 50, 0.5), 1e-12);
}

TEST_F(GeneratorDialogTest, ASecondSineWithoutFrequencyLosesItsAmplitude) {
  start("<Enter><Enter><Enter>45<Enter>0<Enter><Enter>");
  generate_signal();
  EXPECT_EQ(setting(params.sin1_phase), 45);
  EXPECT_EQ(setting(params.sin2_frequency), 0);
  EXPECT_EQ(setting(params.sin2_amplitude), 0);
  expect_record(0, 512, "Dual sinus", dual_sine(512, 10, 1, 45, 0, 0), 1e-12);
}

TEST_F(GeneratorDialogTest, TypesWithoutParametersHaveNoForm) {
  // A second form would ask for keys the script does not have.
  struct Case {
    const char* keys;
    const char* description;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"0<Enter>", "", std::vector<double>(8, 0.0)},
      {"5<Enter>", "Calibration pattern", {0, 1, 0, 1, 0, 1, 0, 1}},
      {"<Up><Up>y<Enter>5<Enter>", "Calibration pattern", {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5, -0.5, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    params.current_nb_points = 8;
    generate_signal();
    expect_record(0, 8, c.description, c.want, 0);
  }
}

TEST_F(GeneratorDialogTest, AGenerationOverwritesOnlyTheFirstNPoints) {
  start("5<Enter>");
  params.current_nb_points = 16;
  SignalMemory m = memory(0);
  for (int i = 0; i < kMaxPoints; ++i) {
    m.re[i] = 9;
    m.im[i] = -9;
  }
  generate_signal();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.im[i], 0.0);
  for (int i = 16; i < kMaxPoints; ++i) {
    ASSERT_EQ(m.re[i], 9);
    ASSERT_EQ(m.im[i], -9);
  }
}

// ---- The noise and window forms ----------------------------------------------

TEST_F(GeneratorDialogTest, TheNoiseFormShowsItsFieldsAndFillsTheGate) {
  start("<dump>g0.5<Enter>0.5<Enter>-2<Enter>3<Enter>");
  params.current_nb_points = 64;
  generate_noise();

  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_NE(dump_row(0, 6).find(" Noise generator "), std::string::npos);
  const struct {
    int row;
    std::string text;
  } lines[] = {
      {8, "Distribution type [ (U)niform, (G)aussian ]  U"},
      {10, "Noise delay    [ 0 - 1 ]              0.000"},
      {11, "Noise duration [ 0 - 1 ]              1.000"},
      {13, "Mean value [ -1000 - 1000 ]          +0.000 V"},
      {14, "Sigma or range [ 0 - 1000 ]           1.000 V"},
  };
  for (const auto& line : lines) {
    EXPECT_TRUE(starts_with(from_column(dump_row(0, line.row), 11), line.text))
        << "row " << line.row << ": " << dump_row(0, line.row);
  }

  EXPECT_EQ(setting(params.noise_type), 2);
  EXPECT_EQ(setting(params.noise_delay), 0.5);
  EXPECT_EQ(setting(params.noise_duration), 0.5);
  EXPECT_EQ(setting(params.noise_mean), -2);
  EXPECT_EQ(setting(params.noise_sigma), 3);
  reference::Lcg lcg;
  std::vector<double> want(64, 0.0);
  for (int i = 32; i < 64; ++i) {
    double sum = 0;
    for (int k = 0; k < 12; ++k) sum += lcg.draw() / 32767.0;
    want[i] = -2 + 3 * (sum - 6.0);
  }
  expect_record(0, 64, "Gaussian", want, 1e-12);
}

TEST_F(GeneratorDialogTest, NoiseFormRefusalsAndEsc) {
  // After Esc a refused field holds the value it opened with again; a delay
  // and a duration that would then end beyond the record both go back to the
  // values the form opened with.
  struct Case {
    const char* keys;
    int cursor_row;  // where the dump finds the cursor; 0: the form ends without a dump
    double opened_delay, opened_duration;
    int noise_type;
    double delay, duration, mean, sigma;
  };
  const Case cases[] = {
      {"x<dump><Esc>", 9, 0.0, 1.0, 1, 0.0, 1.0, 0.0, 1.0},  // not U or G: the Uniform opened with
      {"g0.75<Enter>0.5<Enter><dump><Esc>", 12, 0.0, 1.0, 2, 0.0, 1.0, 0.0, 1.0},
      {"<Enter>0.75<Enter>0.5<Enter><dump><Esc>", 12, 0.25, 0.5, 1, 0.25, 0.5, 0.0, 1.0},
      {"<Enter>0.5<Enter>0.5<Enter><Esc>", 0, 0.0, 1.0, 1, 0.5, 0.5, 0.0, 1.0},  // a gate that fits stays
      {"<Enter><Enter><Enter>-1500<Enter><dump><Esc>", 14, 0.0, 1.0, 1, 0.0, 1.0, 0.0, 1.0},
      {"<Enter><Enter>0.5<Enter>-15<Enter>2000<Enter><dump><Esc>", 15, 0.0, 1.0, 1, 0.0, 0.5, -15.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    params.current_nb_points = 32;
    params.noise_delay = c.opened_delay;
    params.noise_duration = c.opened_duration;
    generate_noise();
    ASSERT_EQ(dumps.size(), c.cursor_row == 0 ? 0u : 1u);
    if (c.cursor_row != 0) {
      EXPECT_EQ(dump_cursor(0).first, c.cursor_row);
    }
    EXPECT_EQ(setting(params.noise_type), c.noise_type);
    EXPECT_EQ(setting(params.noise_delay), c.delay);
    EXPECT_EQ(setting(params.noise_duration), c.duration);
    EXPECT_EQ(setting(params.noise_mean), c.mean);
    EXPECT_EQ(setting(params.noise_sigma), c.sigma);
    EXPECT_EQ(memory(0).descriptor.nb_points, 32);
    EXPECT_STREQ(memory(0).descriptor.description, c.noise_type == 1 ? "Uniform" : "Gaussian");
  }
}

TEST_F(GeneratorDialogTest, UniformNoiseThroughTheForm) {
  start("<Enter><Enter><Enter>5<Enter>0.5<Enter>");
  params.current_nb_points = 128;
  generate_noise();
  reference::Lcg lcg;
  std::vector<double> want(128);
  for (double& v : want) v = (lcg.draw() - 16386) / 32767.0 * 0.5 * 2.0 + 5;
  expect_record(0, 128, "Uniform", want, 1e-12);
}

TEST_F(GeneratorDialogTest, TheWindowFormWritesTheChosenWindow) {
  struct Case {
    const char* keys;
    int type;
    const char* description;
  };
  const Case cases[] = {
      {"<dump>1<Enter>", 1, "Hanning"},
      {"2<Enter>", 2, "Hamming"},
      {"3<Enter>", 3, "Bartlett"},
      {"4<Enter>", 4, "Blackmann_Harris"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    params.current_nb_points = 64;
    generate_window();
    EXPECT_EQ(setting(params.window_type), c.type);
    std::vector<double> want(64);
    for (int i = 0; i < 64; ++i) want[i] = reference::window(c.type, i, 64);
    expect_record(0, 64, c.description, want, 1e-15);
  }
}

// Error 27 is left for a window type that was out of range when the form
// opened: a type typed over and abandoned with Esc goes back to the one shown.
TEST_F(GeneratorDialogTest, LeavingTheWindowFormWithoutAWindowIsErrorTwentySeven) {
  struct Case {
    const char* keys;
    int window_type;  // what the form starts with
    bool error;       // error 27, or the window of that type written
  };
  // Enter on 0 is refused (the form insists on 1 to 4); Esc gives up.
  const Case cases[] = {
      {"<Enter><dump><Esc><dump>A", 0, true},
      {"7<dump><Esc><dump>A", 0, true},
      {"7<dump><Esc>", 2, false},
      {"0<dump><Esc>", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    params.current_nb_points = 64;
    params.window_type = static_cast<int16_t>(c.window_type);
    generate_window();
    ASSERT_EQ(dumps.size(), c.error ? 2u : 1u);
    EXPECT_EQ(dump_cursor(0).first, 9);  // still in the window type field
    EXPECT_NE(dumps[0].find("Possibles values are :"), std::string::npos);
    EXPECT_EQ(setting(params.window_type), c.window_type);
    if (c.error) {
      EXPECT_NE(dumps[1].find("No window selected."), std::string::npos) << dumps[1];
      EXPECT_NE(dumps[1].find("Code : #27"), std::string::npos) << dumps[1];
      EXPECT_EQ(memory(0).descriptor.domain, '-');
      EXPECT_EQ(memory(0).descriptor.nb_points, 0);
      EXPECT_EQ(setting(params.generated_length), 512);  // no generation happened
    } else {
      std::vector<double> want(64);
      for (int i = 0; i < 64; ++i) want[i] = reference::window(c.window_type, i, 64);
      expect_record(0, 64, c.window_type == 2 ? "Hamming" : "Bartlett", want, 1e-15);
    }
  }
}

}  // namespace
