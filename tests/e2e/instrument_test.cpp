// End to end with the instrument simulator: the built workbench, headless,
// acquires from corvane-pm97 on a pseudo-terminal. The signals arrive in the
// memory at the speeds the line runs at, every fault ends in its error with
// the memory as it was, the help names the port in use, the port chosen in
// the form is kept across runs, and a device that cannot be opened says why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pm97_simulator.h"
#include "support/run_program.h"

namespace {

// The status screen's line of an empty memory 0 (active).
const std::string kEmptyMemory0 = "0                  0                                   -       (X)";

// Keys of the set-up form, from its start on the window type: the baud rate,
// 5 wait ticks (a quarter of a second: a busy machine may hold the simulator
// back a little), no window, source 1 (Enter on the source ends the form).
std::string setup_keys(int baud) {
  return "S<Up><Up>" + std::to_string(baud) + (baud >= 10000 ? "" : "<Enter>") + "5<Enter>01<Enter>";
}

// The real parts of an ASCII signal file.
std::vector<double> real_parts(const std::string& file) {
  std::istringstream in(file);
  std::string line;
  std::vector<double> values;
  for (int header = 0; header < 3 && std::getline(in, line); ++header) {
  }
  while (std::getline(in, line)) values.push_back(std::strtod(line.c_str(), nullptr));
  return values;
}

// True when a row of the screen holds `text`.
bool shows(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& row : screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

class InstrumentRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
  }
  std::string log_path() const { return dir_ + "/pm97.log"; }
  std::string serial(const Pm97Simulator& simulator) const { return "CORVANE_SERIAL=" + simulator.device(); }
  std::string dir_;
};

TEST_F(InstrumentRun, SignalsArriveInTheMemoryAtTheSpeedsTheLineRunsAt) {
  const struct {
    int baud;
    const char* signal;
    const char* description;
  } cases[] = {{14400, "ramp", "Channel A ramp"},
               {7200, "square", "Channel A square"},
               {3600, "sine", "Channel A sine"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    std::remove(log_path().c_str());
    Pm97Simulator simulator({"--signal", c.signal, "--offset", "0.5", "--scale", "0.02", "--amplitude", "90"},
                            log_path());
    ASSERT_FALSE(simulator.device().empty());
    // After the acquisition, N answers the trigger question: the script is not
    // read while the program waits on the line.
    const std::string file = "REC" + std::to_string(c.baud);
    ProgramRun run =
        run_program(dir_, "-l", "R" + setup_keys(c.baud) + "AN<dump> IA0" + file + "<Enter><Enter> QY",
                    serial(simulator));
    EXPECT_EQ(run.status, 0) << run.output;
    const auto screens = run.screens();
    ASSERT_GE(screens.size(), 1u);
    EXPECT_EQ(screens[0][12].substr(0, 40),
              "0                512          " + std::string(c.description).substr(0, 10));
    const std::string speed = std::to_string(c.baud);
    const std::string log = simulator.log();
    // Each command came at the speed the instrument was at: the PC's line
    // ran at exactly the rate it told the instrument.
    EXPECT_NE(
        log.find("PC" + std::string(5 - speed.size(), '0') + speed + ",N,8,1 at 1200 8N1: acknowledged"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("QW101 at " + speed + " 8N1: waveform of Channel A"), std::string::npos) << log;
    EXPECT_NE(log.find("PC1200,n,8,1 at " + speed + " 8N1: acknowledged, now at 1200"), std::string::npos)
        << log;
    EXPECT_EQ(read_file(dir_ + "/zqerror.log"), "");

    const std::vector<double> re = real_parts(read_file(dir_ + "/" + file + ".ffd"));
    ASSERT_EQ(re.size(), 512u);
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 512; ++k) {
      long count = k / 2;  // the ramp passes every code twice
      if (std::string(c.signal) == "square") count = (k * 8 / 512) % 2 == 0 ? 128 + 90 : 128 - 90;
      if (std::string(c.signal) == "sine") count = 128 + std::lround(90 * std::sin(2 * pi * 4 * k / 512));
      ASSERT_NEAR(re[k], (count - 128) * 0.02 - 0.5, 1e-5) << k;
    }
  }
}

TEST_F(InstrumentRun, EveryFaultEndsInItsErrorWithTheMemoryAsItWas) {
  const struct {
    std::vector<std::string> options;
    const char* error;
    const char* last_command;  // the instrument is told to go back to 1200 baud
  } cases[] = {
      {{"--fault", "silent"}, "#033", "PC1200,n,8,1 at 1200 8N1: silent"},
      {{"--fault", "silent", "--fault-on", "QW"}, "#033", "PC1200,n,8,1 at 19200 8N1: acknowledged"},
      {{"--fault", "garbage"}, "#034", "PC1200,n,8,1 at 19200 8N1: acknowledged"},
      {{"--fault", "garbage", "--fault-on", "PC"}, "#034", "PC1200,n,8,1 at 1200 8N1: garbage"},
      {{"--fault", "short"}, "#034", "PC1200,n,8,1 at 19200 8N1: acknowledged"},
      {{"--fault", "checksum"}, "#034", "PC1200,n,8,1 at 19200 8N1: acknowledged"},
      {{"--fault", "early"}, "#034", "PC1200,n,8,1 at 19200 8N1: acknowledged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.back());
    std::remove(log_path().c_str());
    std::remove((dir_ + "/zqerror.log").c_str());
    Pm97Simulator simulator(c.options, log_path());
    ASSERT_FALSE(simulator.device().empty());
    ProgramRun run = run_program(dir_, "-l", "R" + setup_keys(19200) + "AA<dump> QY", serial(simulator));
    EXPECT_EQ(run.status, 0) << run.output;
    const auto screens = run.screens();
    ASSERT_GE(screens.size(), 1u);
    EXPECT_EQ(screens[0][12], kEmptyMemory0);
    const std::string errors = read_file(dir_ + "/zqerror.log");
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    EXPECT_TRUE(simulator.wait_for_log(c.last_command)) << simulator.log();
  }
}

TEST_F(InstrumentRun, AnAnswerThatNeverEndsIsACommunicationError) {
  Pm97Simulator simulator({"--fault", "endless"}, log_path());
  ASSERT_FALSE(simulator.device().empty());
  ProgramRun run = run_program(dir_, "-l", "R" + setup_keys(19200) + "AA<dump> QY", serial(simulator));
  EXPECT_EQ(run.status, 0) << run.output;
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 1u);
  EXPECT_EQ(screens[0][12], kEmptyMemory0);
  EXPECT_NE(read_file(dir_ + "/zqerror.log").find("#034"), std::string::npos);
  EXPECT_TRUE(simulator.wait_for_log("PC1200,n,8,1 at 19200 8N1: acknowledged")) << simulator.log();
}

TEST_F(InstrumentRun, HelpOfTheSubmenuAndOfError33NamesThePortInUse) {
  Pm97Simulator simulator({"--fault", "silent"}, log_path());
  ASSERT_FALSE(simulator.device().empty());
  ProgramRun run = run_program(dir_, "-l", "RH<dump>QAH<dump>QA QY", serial(simulator));
  EXPECT_EQ(run.status, 0) << run.output;
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_TRUE(shows(screens[0], "REAL-TIME ACQUISITION SUBMENU"));
  EXPECT_TRUE(shows(screens[0], "The PM97 is on " + simulator.device())) << testing::PrintToString(screens[0]);
  EXPECT_TRUE(shows(screens[1], "ERROR 33"));
  EXPECT_TRUE(shows(screens[1], "The port in use: " + simulator.device()));
}

TEST_F(InstrumentRun, PortChosenInTheFormIsKeptAcrossRunsAndTheSettingsFileKeepsItsBytes) {
  // The settings file as a run that leaves the port alone writes it.
  EXPECT_EQ(run_program(dir_, "-l", "QY").status, 0);
  const std::string settings = read_file(dir_ + "/SYSPAR.FFT");
  ASSERT_EQ(settings.size(), 746u);
  ProgramRun first = run_program(dir_, "-l", "RS<Up><Up><Up>/dev/ttyUSB9<Enter><Esc> QY");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(read_file(dir_ + "/zqport.txt"), "/dev/ttyUSB9\n");
  EXPECT_EQ(read_file(dir_ + "/SYSPAR.FFT"), settings);

  // The next run shows it and uses it; CORVANE_SERIAL still comes first.
  ProgramRun second = run_program(dir_, "-l", "RS<dump><Esc>A<dump>A QY");
  ProgramRun overridden = run_program(dir_, "-l", "RS<dump><Esc> QY", "CORVANE_SERIAL=/dev/ttyACM4");
  ASSERT_GE(second.screens().size(), 2u);
  ASSERT_GE(overridden.screens().size(), 1u);
  EXPECT_TRUE(shows(second.screens()[0], "\u2502 Port : /dev/ttyUSB9 ")) << second.output;
  EXPECT_TRUE(shows(second.screens()[1], " /dev/ttyUSB9: No such file or directory")) << second.output;
  EXPECT_TRUE(shows(overridden.screens()[0], "\u2502 Port : /dev/ttyACM4 ")) << overridden.output;
  EXPECT_EQ(read_file(dir_ + "/zqport.txt"), "/dev/ttyUSB9\n");
}

// A serial port typed in an instrument's form turns the form into the PM97's
// at once: the field after the port is the baud rate, then the wait ticks, and
// A records from the PM97 at that speed.
TEST_F(InstrumentRun, ASerialPortTypedInAnInstrumentsFormTakesTheBaudRateInTheNextField) {
  Pm97Simulator simulator({"--signal", "square", "--offset", "0.5", "--scale", "0.02", "--amplitude", "90"},
                          log_path());
  ASSERT_FALSE(simulator.device().empty());
  write_file(dir_ + "/zqport.txt", "sigrok:demo\n48000\n");
  ProgramRun run = run_program(dir_, "-l",
                               "RS<Up><Up>" + simulator.device() + "<Enter><dump>7200<Enter>5<Enter>01<Enter>"
                               "AN IA0REC<Enter><Enter> QY");
  EXPECT_EQ(run.status, 0) << run.output;
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 1u) << run.output;
  EXPECT_TRUE(shows(screens[0], "PM97 Acquisition Setup")) << run.output;
  EXPECT_TRUE(shows(screens[0], "Baudrate")) << run.output;
  EXPECT_TRUE(shows(screens[0], "Waitticks")) << run.output;
  EXPECT_FALSE(shows(screens[0], "Rate Hz")) << run.output;
  EXPECT_NE(screens[0][0].find("cursor=7,"), std::string::npos) << "not on the baud rate\n" << run.output;
  EXPECT_EQ(read_file(dir_ + "/zqport.txt").rfind(simulator.device() + "\n", 0), 0u);
  const std::string log = simulator.log();
  EXPECT_NE(log.find("PC07200,N,8,1 at 1200 8N1: acknowledged"), std::string::npos) << log;
  const std::vector<double> re = real_parts(read_file(dir_ + "/REC.ffd"));
  ASSERT_EQ(re.size(), 512u);
  EXPECT_NEAR(re[0], 90 * 0.02 - 0.5, 1e-5);  // the square starts high
}

TEST_F(InstrumentRun, ADeviceThatCannotBeOpenedIsError8WithTheDeviceAndTheReason) {
  ProgramRun run = run_program(dir_, "-l", "RA<dump>H<dump>QA QY", "CORVANE_SERIAL=/nonexistent/ttyUSB0");
  EXPECT_EQ(run.status, 0);
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  // Its help names the port in use.
  EXPECT_TRUE(shows(screens[1], "ERROR 8"));
  EXPECT_TRUE(shows(screens[1], "The port in use: /nonexistent/ttyUSB0")) << run.output;
  const std::vector<std::string>& s = screens[0];
  ASSERT_GE(s.size(), 25u);
  EXPECT_EQ(s[21].substr(0, 14), "\u2502 Code : #8 ") << run.output;
  EXPECT_EQ(s[22].substr(0, 29), "\u2502 System error as occured. ") << run.output;
  EXPECT_EQ(s[23].substr(0, 52), "\u2502 /nonexistent/ttyUSB0: No such file or directory ") << run.output;
  EXPECT_EQ(s[12], kEmptyMemory0);
}

}  // namespace
