// End to end with the instruments beside the PM97: the built workbench,
// headless, records from sigrok's demo device (compared with what sigrok-cli
// reads from it) and from a PulseAudio server of the test's own (compared with
// what the test fed it); the instrument is chosen by CORVANE_INSTRUMENT, by the
// Port field and by the kept choice; the form refuses rates the device lacks;
// a device that cannot be opened, stays silent or goes away is an error, with
// the memory as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/sound_server.h"
#include "support/run_program.h"

namespace {

const std::string kEmptyMemory0 = "0                  0                                   -       (X)";

struct SignalFile {
  std::string description;
  std::vector<double> values;
};

// An ASCII signal file: its description (third line) and its real parts.
SignalFile signal_file(const std::string& text) {
  std::istringstream in(text);
  SignalFile file;
  std::string line;
  for (int header = 0; header < 3 && std::getline(in, line); ++header)
    if (header == 2) file.description = line;
  while (std::getline(in, line)) file.values.push_back(std::strtod(line.c_str(), nullptr));
  return file;
}

bool shows(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& row : screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// What sigrok-cli reads from the demo device's channel at a rate: one value a
// line ("A1: 3.0902 V DC", "A1: 0.0 mV DC"), in volts.
std::vector<double> sigrok_cli_values(const std::string& channel, long rate, int count) {
  const std::string out = run_command("sigrok-cli --driver demo --config samplerate=" + std::to_string(rate) +
                                      " --samples " + std::to_string(count) + " --channels " + channel +
                                      " -O analog 2>/dev/null");
  std::istringstream in(out);
  std::vector<double> values;
  std::string name, unit;
  double value = 0;
  while (in >> name >> value >> unit) {
    std::string rest;
    std::getline(in, rest);
    values.push_back(unit == "mV" ? value / 1000 : unit == "kV" ? value * 1000 : value);
  }
  return values;
}

// sigrok-cli prints five significant digits.
void expect_near_values(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], 1e-4 * std::max(1.0, std::fabs(want[i]))) << "point " << i;
}

class InstrumentSources : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
  }
  std::string file(const std::string& name) const { return read_file(dir_ + "/" + name); }
  std::string dir_;
};

// The set-up form of an instrument from its start on the window type: the
// rate, window 0, the source (Enter on it ends the form).
std::string rate_and_source(long rate, int source) {
  return "RS<Up>" + std::to_string(rate) + "<Enter>0" + std::to_string(source) + "<Enter>";
}

TEST_F(InstrumentSources, TheDemoDeviceRecordsWhatSigrokCliReadsFromIt) {
  const struct {
    int source;
    const char* description;
    const char* first;
    const char* second;  // subtracted, for the difference
  } cases[] = {{1, "sigrok demo A0", "A0", nullptr},
               {2, "sigrok demo A1", "A1", nullptr},
               {3, "sigrok demo A0-A1", "A0", "A1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string name = "REC" + std::to_string(c.source);
    ProgramRun run = run_program(dir_, "-l", rate_and_source(48000, c.source) + "A IA0" + name + "<Enter><Enter> QY",
                                 "CORVANE_INSTRUMENT=sigrok:demo");
    EXPECT_EQ(run.status, 0) << run.output;
    const SignalFile record = signal_file(file(name + ".ffd"));
    EXPECT_EQ(record.description, c.description);
    std::vector<double> want = sigrok_cli_values(c.first, 48000, 512);
    if (c.second) {
      const std::vector<double> b = sigrok_cli_values(c.second, 48000, 512);
      ASSERT_EQ(b.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) want[i] -= b[i];
    }
    expect_near_values(record.values, want);
  }
}

// The set-up form's window is applied to a good record: a Hanning window
// takes the ends to zero and keeps the middle.
TEST_F(InstrumentSources, TheWindowOfTheFormIsAppliedToTheRecord) {
  ProgramRun run = run_program(dir_, "-l", "RS<Up>48000<Enter>12<Enter>A IA0WIN<Enter><Enter> QY",
                               "CORVANE_INSTRUMENT=sigrok:demo");
  EXPECT_EQ(run.status, 0) << run.output;
  const SignalFile record = signal_file(file("WIN.ffd"));
  const std::vector<double> plain = sigrok_cli_values("A1", 48000, 512);
  ASSERT_EQ(record.values.size(), 512u);
  ASSERT_EQ(plain.size(), 512u);
  EXPECT_EQ(record.values[0], 0.0);
  EXPECT_LT(std::fabs(record.values[511]), 0.01);
  EXPECT_NEAR(record.values[256], plain[256], 1e-3);
  EXPECT_GT(std::fabs(plain[1]), 1.0);  // the window, not the signal, makes the ends small
  EXPECT_LT(std::fabs(record.values[1]), 0.01 * std::fabs(plain[1]));
}

TEST_F(InstrumentSources, TheInstrumentChosenInThePortFieldIsKeptWithItsRateAndTheSettingsKeepTheirBytes) {
  EXPECT_EQ(run_program(dir_, "-l", "QY").status, 0);
  const std::string settings = file("SYSPAR.FFT");
  ASSERT_EQ(settings.size(), 746u);
  // The PM97's form takes the instrument; the next form is the instrument's.
  EXPECT_EQ(run_program(dir_, "-l", "RS<Up><Up><Up>sigrok:demo<Enter><Esc> QY").status, 0);
  EXPECT_EQ(file("zqport.txt"), "sigrok:demo\n");
  ProgramRun second = run_program(dir_, "-l", "RS<dump><Up>96000<Enter><Esc> QY");
  ASSERT_GE(second.screens().size(), 1u);
  EXPECT_TRUE(shows(second.screens()[0], "sigrok demo Acquisition Setup")) << second.output;
  EXPECT_TRUE(shows(second.screens()[0], "\u2502 Port : sigrok:demo ")) << second.output;
  EXPECT_TRUE(shows(second.screens()[0], "Rate Hz ")) << second.output;
  EXPECT_FALSE(shows(second.screens()[0], "Waitticks")) << second.output;
  EXPECT_EQ(file("zqport.txt"), "sigrok:demo\n96000\n");
  EXPECT_EQ(file("SYSPAR.FFT"), settings);

  // The kept choice records at the kept rate.
  EXPECT_EQ(run_program(dir_, "-l", "RA IA0KEPT<Enter><Enter> QY").status, 0);
  const SignalFile record = signal_file(file("KEPT.ffd"));
  EXPECT_EQ(record.description, "sigrok demo A0");
  expect_near_values(record.values, sigrok_cli_values("A0", 96000, 512));

  // CORVANE_INSTRUMENT comes before CORVANE_SERIAL and the kept choice, and is no choice to keep.
  ProgramRun overridden = run_program(dir_, "-l", "RS<dump><Esc> QY",
                                      "CORVANE_SERIAL=/dev/ttyACM4 CORVANE_INSTRUMENT=sound:elsewhere");
  ASSERT_GE(overridden.screens().size(), 1u);
  EXPECT_TRUE(shows(overridden.screens()[0], "\u2502 Port : sound:elsewhere ")) << overridden.output;
  EXPECT_EQ(file("zqport.txt"), "sigrok:demo\n96000\n");
}

// A refused rate keeps the cursor in the rate field (row 7); an accepted one
// moves it to the window type (row 10). Esc then keeps only an accepted rate.
TEST_F(InstrumentSources, TheFormRefusesARateTheDeviceDoesNotOffer) {
  SoundServer server(SoundServer::Feed::kNothing);
  ASSERT_TRUE(server.ready());
  const struct {
    const char* instrument;
    long rate;
    bool accepted;
  } cases[] = {{"sound", 12345, false}, {"sound", 0, false},       {"sound", 44100, true},
               {"sound", 192000, true}, {"sigrok:demo", 0, false}, {"sigrok:demo", 1234567, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.instrument) + " " + std::to_string(c.rate));
    write_file(dir_ + "/zqport.txt", std::string(c.instrument) + "\n8000\n");
    ProgramRun run =
        run_program(dir_, "-l", "RS<Up>" + std::to_string(c.rate) + "<Enter><dump><Esc> QY", server.environment());
    ASSERT_GE(run.screens().size(), 1u);
    const std::string heading = run.screens()[0][0];
    EXPECT_NE(heading.find(c.accepted ? "cursor=10," : "cursor=7,"), std::string::npos) << heading;
    EXPECT_EQ(file("zqport.txt"),
              std::string(c.instrument) + "\n" + std::to_string(c.accepted ? c.rate : 8000) + "\n");
  }
}

// Another instrument typed in the Port field: the rate field then takes what
// that instrument offers (and shows its preferred rate where the one shown is
// not among them), and the rate kept is one it offers.
TEST_F(InstrumentSources, TheRateFieldFollowsTheInstrumentTypedInThePortField) {
  SoundServer server(SoundServer::Feed::kNothing);
  ASSERT_TRUE(server.ready());
  const struct {
    const char* kept;
    const char* typed;
    const char* rate_shown;  // once the port is entered
    long rate;               // then typed in the rate field, and kept
  } cases[] = {{"sound\n48000\n", "sigrok:demo", "Rate Hz 48000 ", 1000},
               {"sigrok:demo\n200000\n", "sound", "Rate Hz 48000 ", 44100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    write_file(dir_ + "/zqport.txt", c.kept);
    ProgramRun run = run_program(dir_, "-l",
                                 std::string("RS<Up><Up>") + c.typed + "<Enter><dump>" +
                                     std::to_string(c.rate) + "<Enter><dump><Esc> QY",
                                 server.environment());
    ASSERT_GE(run.screens().size(), 2u) << run.output;
    EXPECT_TRUE(shows(run.screens()[0], c.rate_shown)) << run.output;
    EXPECT_NE(run.screens()[1][0].find("cursor=10,"), std::string::npos) << "the rate is refused\n" << run.output;
    EXPECT_EQ(file("zqport.txt"), std::string(c.typed) + "\n" + std::to_string(c.rate) + "\n");
  }
}

// The generated length that SYSPAR.FFT keeps (a little-endian double at 342):
// an acquisition leaves the sampling rate there.
double kept_generated_length(const std::string& settings) {
  double value = 0;
  if (settings.size() >= 350) std::memcpy(&value, settings.data() + 342, sizeof value);
  return value;
}

// An instrument typed in the Port field of the PM97's form turns the form into
// the instrument's at once: the field after the port is the rate in Hz (1000 is
// no baud rate the PM97's form would take), and A records at that rate.
TEST_F(InstrumentSources, AnInstrumentTypedInThePm97FormTakesItsRateInTheNextField) {
  ProgramRun run = run_program(dir_, "-l",
                               "RS<Up><Up><Up>sigrok:demo<Enter><dump>1000<Enter><dump>01<Enter>"
                               "A IA0REC<Enter><Enter> QY");
  EXPECT_EQ(run.status, 0) << run.output;
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u) << run.output;
  EXPECT_TRUE(shows(screens[0], "sigrok demo Acquisition Setup")) << run.output;
  EXPECT_TRUE(shows(screens[0], "Rate Hz ")) << run.output;
  EXPECT_FALSE(shows(screens[0], "Baudrate")) << run.output;
  EXPECT_NE(screens[0][0].find("cursor=7,"), std::string::npos) << "not on the rate\n" << run.output;
  EXPECT_NE(screens[1][0].find("cursor=10,"), std::string::npos) << "the rate is refused\n" << run.output;
  EXPECT_EQ(file("zqport.txt"), "sigrok:demo\n1000\n");
  EXPECT_EQ(kept_generated_length(file("SYSPAR.FFT")), 1000.0);
  const SignalFile record = signal_file(file("REC.ffd"));
  EXPECT_EQ(record.description, "sigrok demo A0");
  expect_near_values(record.values, sigrok_cli_values("A0", 1000, 512));
}

// What the record of a source holds for fed frame n, full scale 1.0.
double fed(int source, uint32_t n) {
  const double l = SoundServer::left(n) / 32768.0, r = SoundServer::right(n) / 32768.0;
  return source == 1 ? l : source == 2 ? r : l - r;
}

// The fed frame that a record's first value of a source comes from.
uint32_t fed_frame(int source, double first) {
  const long v = std::lround(first * 32768);
  return static_cast<uint32_t>(source == 1 ? v + 32768 : source == 2 ? 32767 - v : (v + 65535) / 2);
}

TEST_F(InstrumentSources, TheSoundCardRecordsWhatTheSoundServerWasFed) {
  SoundServer server(SoundServer::Feed::kPattern);
  ASSERT_TRUE(server.ready());
  const struct {
    int source;
    const char* description;
  } cases[] = {{1, "Sound fromfile L"}, {2, "Sound fromfile R"}, {3, "Sound fromfile L-R"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string name = "SND" + std::to_string(c.source);
    ProgramRun run = run_program(dir_, "-l", rate_and_source(48000, c.source) + "A IA0" + name + "<Enter><Enter> QY",
                                 "CORVANE_INSTRUMENT=sound " + server.environment());
    EXPECT_EQ(run.status, 0) << run.output;
    const SignalFile record = signal_file(file(name + ".ffd"));
    EXPECT_EQ(record.description, c.description);
    ASSERT_EQ(record.values.size(), 512u);
    // A run of consecutive fed frames, point by point.
    const uint32_t start = fed_frame(c.source, record.values[0]);
    for (size_t k = 0; k < 512; ++k)
      ASSERT_NEAR(record.values[k], fed(c.source, start + static_cast<uint32_t>(k)), 1e-6) << "point " << k;
  }
}

// Without a sound server a sound device is ALSA's: its "null" device records
// silence, at once.
TEST_F(InstrumentSources, WithoutASoundServerTheSoundCardIsAnAlsaDevice) {
  const std::string no_server = make_temp_dir();
  ProgramRun run = run_program(dir_, "-l", rate_and_source(8000, 1) + "A IA0NULL<Enter><Enter> QY",
                               "CORVANE_INSTRUMENT=sound:null XDG_RUNTIME_DIR=" + no_server + " HOME=" + no_server);
  EXPECT_EQ(run.status, 0) << run.output;
  const SignalFile record = signal_file(file("NULL.ffd"));
  EXPECT_EQ(record.description, "Sound null L");
  EXPECT_EQ(record.values, std::vector<double>(512, 0.0));
  run_command("rm -rf '" + no_server + "'");
}

TEST_F(InstrumentSources, ADeviceThatCannotBeOpenedOrLacksTheSourceLeavesTheMemoryAsItWas) {
  const std::string no_server = make_temp_dir();
  const struct {
    std::string before;
    std::string keys;
    const char* code;
    std::string line1;
    std::string line2;
    std::string line3;  // a reason too long for one line goes on, whole, on the next
  } cases[] = {
      {"CORVANE_INSTRUMENT=sigrok:nosuch", "RA<dump>A", "#8 ", "System error as occured.",
       "sigrok:nosuch: sigrok has no driver named \"nosuch\"", ""},
      {"CORVANE_INSTRUMENT=sound XDG_RUNTIME_DIR=" + no_server + " HOME=" + no_server, "RA<dump>A", "#8 ",
       "System error as occured.", "sound: sound server: Connection refused; ",
       "ALSA default: No such file or directory "},
      {"CORVANE_INSTRUMENT=sigrok:demo", "RS04<Enter>A<dump>A", "#2 ", "ADC functions not supported.", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    ProgramRun run = run_program(dir_, "-l", c.keys + " QY", c.before);
    EXPECT_EQ(run.status, 0) << run.output;
    const auto screens = run.screens();
    ASSERT_GE(screens.size(), 1u);
    const auto& s = screens[0];
    ASSERT_GE(s.size(), 25u);
    EXPECT_TRUE(shows(s, std::string("\u2502 Code : ") + c.code)) << run.output;
    EXPECT_TRUE(shows(s, "\u2502 " + c.line1 + " ")) << run.output;
    EXPECT_TRUE(shows(s, "\u2502 " + c.line2)) << run.output;
    if (!c.line3.empty()) {
      EXPECT_TRUE(shows(s, "\u2502 " + c.line3)) << run.output;
    }
    EXPECT_EQ(s[12], kEmptyMemory0);
  }
  run_command("rm -rf '" + no_server + "'");
}

TEST_F(InstrumentSources, TheHelpOfTheSubmenuAndOfTheErrorNamesTheInstrumentInUse) {
  const struct {
    const char* instrument;
    const char* sentence;
  } cases[] = {{"sigrok:nosuch", "The instrument is the sigrok device sigrok:nosuch."},
               {"sound:nosuch", "The instrument is the sound card, sound:nosuch."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instrument);
    ProgramRun run = run_program(dir_, "-l", "RH<dump>QAH<dump>QA QY",
                                 std::string("CORVANE_INSTRUMENT=") + c.instrument);
    const auto screens = run.screens();
    ASSERT_GE(screens.size(), 2u);
    EXPECT_TRUE(shows(screens[0], "REAL-TIME ACQUISITION SUBMENU"));
    EXPECT_TRUE(shows(screens[0], c.sentence)) << run.output;
    EXPECT_TRUE(shows(screens[1], "ERROR 8"));
    EXPECT_TRUE(shows(screens[1], c.sentence)) << run.output;
  }
}

// The live spectrum example, its loops cut to two rounds each and the exit
// question after them: four spectra of 1024 points from the demo device, the
// last one left in the memory.
TEST_F(InstrumentSources, TheLiveSpectrumExampleAcquiresTransformsAndPlotsAgainAndAgain) {
  std::string text = read_file(std::string(CORVANE_SOURCE_DIR) + "/examples/live_spectrum.txt");
  for (size_t at; (at = text.find(" 32767>")) != std::string::npos;) text.replace(at, 7, " 2>");
  write_file(dir_ + "/live.txt", text + "QPRY\n");
  ASSERT_EQ(run_command("cd '" + dir_ + "' && " + CORVANE_MACRO_BINARY + " compile live.txt zqauto.mac; echo $?"),
            "0\n");
  ProgramRun run = run_program(dir_, "-x", "", "CORVANE_INSTRUMENT=sigrok:demo");
  EXPECT_EQ(run.status, 0) << run.output;
  const auto screen = run.last_screen();
  ASSERT_GE(screen.size(), 12u);  // the rows, without the heading line
  EXPECT_EQ(screen[11], "0               1024          sigrok demo A0           F       (X)") << run.output;
  EXPECT_EQ(file("zqport.txt"), "\n48000\n");
}

TEST_F(InstrumentSources, ASilentDeviceIsError33AndAServerThatEndsMidRecordIsError34) {
  {
    SoundServer silent(SoundServer::Feed::kNothing);
    ASSERT_TRUE(silent.ready());
    ProgramRun run = run_program(dir_, "-l", "RA<dump>A QY", "CORVANE_INSTRUMENT=sound " + silent.environment());
    ASSERT_GE(run.screens().size(), 1u);
    EXPECT_TRUE(shows(run.screens()[0], "\u2502 Code : #33 ")) << run.output;
    EXPECT_TRUE(shows(run.screens()[0], "\u2502 Sound fromfile does not answer. ")) << run.output;
    EXPECT_EQ(run.screens()[0][12], kEmptyMemory0);
  }
  SoundServer ending(SoundServer::Feed::kNothing);
  ASSERT_TRUE(ending.ready());
  ProgramRun run;
  std::thread program(
      [&] { run = run_program(dir_, "-l", "RA<dump>A QY", "CORVANE_INSTRUMENT=sound " + ending.environment()); });
  const bool recording = ending.wait_for_recording();
  ending.stop();
  program.join();
  ASSERT_TRUE(recording);
  ASSERT_GE(run.screens().size(), 1u);
  EXPECT_TRUE(shows(run.screens()[0], "\u2502 Code : #34 ")) << run.output;
  EXPECT_TRUE(shows(run.screens()[0], "\u2502 I/O Communication error with Sound fromfile. ")) << run.output;
  // The second line is the sound library's reason.
  EXPECT_TRUE(shows(run.screens()[0], "\u2502 Connection terminated ")) << run.output;
  EXPECT_EQ(run.screens()[0][12], kEmptyMemory0);
}

}  // namespace
