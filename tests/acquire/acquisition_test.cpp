// The acquisition end to end against a fake PM97 on a pseudo-terminal: the
// commands in order, the record in the active memory (512 points, the window,
// domain 'T', the trace's name), the trigger restart, errors 33 and 34 with
// the memory left as it was and the set-up form.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/acquisition_fixture.h"
#include "acquire/port_setting.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "pc/serial.h"
#include "support/headless_test.h"
#include "support/screen.h"

namespace {

double acquired(int k) { return (static_cast<unsigned char>(samples()[k]) - 128) * 0.02 - 0.5; }

// Hanning and Blackman as their formulas give them, u running from -1 to 1 - 2/n.
double window_at(int type, int i, int n) {
  const double u = (static_cast<double>(i) / n - 0.5) * 2.0;
  if (type == 1) return (std::cos(kPi * u) + 1.0) / 2.0;
  return 0.42 + 0.5 * std::cos(kPi * u) + 0.08 * std::cos(2.0 * kPi * u);
}

TEST_F(AcquisitionTest, GoodBlockFillsTheActiveMemoryAndReturnsTheInstrumentTo1200) {
  ASSERT_TRUE(fake.ready());
  fake.answer(good);
  begin("N");
  session.active_memory = 1;
  acquire_waveform();
  fake.stop();

  const std::vector<std::string> want = {"PC09600,N,8,1\r", "QW103\r", "PC1200,n,8,1\r"};
  EXPECT_EQ(fake.commands(), want);
  const SignalMemory m = memory(1);
  EXPECT_EQ(m.descriptor.domain, 'T');
  EXPECT_EQ(int{m.descriptor.nb_points}, 512);
  EXPECT_STREQ(m.descriptor.description, "Channel A trace");
  for (int k = 0; k < 512; ++k) {
    ASSERT_DOUBLE_EQ(m.re[k], acquired(k)) << k;
    ASSERT_EQ(m.im[k], 0.0) << k;
  }
  const double length = params.generated_length;
  EXPECT_DOUBLE_EQ(length, 1000.0);
  EXPECT_EQ(int{params.current_nb_points}, 512);
  expect_unchanged(0);
  EXPECT_NE(screen_text().find("Acquisition is occuring ! Please wait ..."), std::string::npos);
  EXPECT_NE(screen_text().find("Restart PM97 trigger ? [ Y,N ]"), std::string::npos);
  EXPECT_EQ(error_log(), "");
}

TEST_F(AcquisitionTest, WindowIsMultipliedIntoTheRecord) {
  for (int type : {1, 4}) {
    SCOPED_TRACE(testing::Message() << "window " << type);
    FakePm97 instrument;
    ASSERT_TRUE(instrument.ready());
    instrument.answer(good);
    begin("n");
    params.window_type = static_cast<int16_t>(type);
    acquire_waveform();
    instrument.stop();
    const SignalMemory m = memory(0);
    for (int k = 0; k < 512; ++k) ASSERT_NEAR(m.re[k], acquired(k) * window_at(type, k, 512), 1e-12) << k;
    // The record starts and ends near zero.
    EXPECT_NEAR(m.re[0], 0.0, 1e-12);
    EXPECT_LT(std::fabs(m.re[511]), 0.01);
  }
}

TEST_F(AcquisitionTest, TriggerRestartIsSentOnYesAndItsFailureKeepsTheRecordUnwindowed) {
  const struct {
    const char* keys;
    bool at_answered;
    bool reported;
  } cases[] = {{"Y", true, false}, {"yA", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    FakePm97 instrument;
    ASSERT_TRUE(instrument.ready());
    const bool answered = c.at_answered;
    instrument.answer([answered](const std::string& command) {
      if (command == "AT\r") return answered ? std::string("0") : std::string();
      return good(command);
    });
    std::remove("zqerror.log");
    begin(c.keys);
    params.window_type = 1;
    acquire_waveform();
    instrument.stop();
    const std::vector<std::string> want = {"PC09600,N,8,1\r", "QW103\r", "AT\r", "PC1200,n,8,1\r"};
    EXPECT_EQ(instrument.commands(), want);
    EXPECT_EQ(error_log().find("#034") != std::string::npos, c.reported);
    EXPECT_STREQ(memory(0).descriptor.description, "Channel A trace");
    const double w = c.reported ? 1.0 : window_at(1, 100, 512);
    EXPECT_DOUBLE_EQ(memory(0).re[100], acquired(100) * w);
  }
}

TEST_F(AcquisitionTest, FailedExchangesReportTheirErrorAndLeaveTheMemory) {
  const std::string bad_sum = [] {
    std::string b = block();
    b.back() = static_cast<char>(b.back() + 1);
    return b;
  }();
  const std::string short_block = block().substr(0, 300);
  const struct {
    const char* what;
    std::string pc_reply, qw_reply;
    int error;
    bool queried;
  } cases[] = {
      {"no answer at all", "", "", 33, false},
      {"baud-rate command refused", "1", "", 34, false},
      {"query not answered", "0", "", 33, true},
      {"query refused", "0", "?", 34, true},
      {"checksum one off", "0", bad_sum, 34, true},
      {"block cut short", "0", short_block, 34, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePm97 instrument;
    ASSERT_TRUE(instrument.ready());
    const std::string pc_reply = c.pc_reply, qw_reply = c.qw_reply;
    instrument.answer([pc_reply, qw_reply](const std::string& command) {
      if (command == "PC09600,N,8,1\r") return pc_reply;
      if (command.rfind("QW", 0) == 0) return qw_reply;
      return std::string();
    });
    std::remove("zqerror.log");
    begin("A");
    params.window_type = 2;
    acquire_waveform();
    instrument.stop();
    std::vector<std::string> want = {"PC09600,N,8,1\r"};
    if (c.queried) want.push_back("QW103\r");
    want.push_back("PC1200,n,8,1\r");
    EXPECT_EQ(instrument.commands(), want);
    char number[8];
    std::snprintf(number, sizeof number, "#%03d", c.error);
    const std::string log = error_log();
    EXPECT_NE(log.find(number), std::string::npos) << log;
    EXPECT_NE(log.find(c.error == 33 ? "PM97 does not answer." : "I/O Communication error with PM97."),
              std::string::npos)
        << log;
    expect_unchanged(0);
    expect_unchanged(1);
    EXPECT_EQ(int{params.current_nb_points}, 512);
  }
}

TEST_F(AcquisitionTest, ADeviceThatCannotBeOpenedIsASystemErrorWithItsReason) {
  ASSERT_TRUE(fake.ready());
  const std::string device = pc::serial_device_path();
  // Another program holds the fake's line.
  const int holder = pc::serial_open(device.c_str(), 1200, 'N', 8, 1);
  ASSERT_GE(holder, 0);
  const struct {
    std::string device, second_line;
  } cases[] = {
      {"/nonexistent/corvane-serial", "/nonexistent/corvane-serial: No such file or directory"},
      {"/dev/null", "/dev/null: Inappropriate ioctl for device"},
      {device, device + ": Device or resource busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    std::remove("zqerror.log");
    begin("A");
    setenv("CORVANE_SERIAL", c.device.c_str(), 1);
    acquire_waveform();
    EXPECT_NE(error_log().find("#008 occured"), std::string::npos) << error_log();
    EXPECT_NE(error_log().find("\nSystem error as occured.\n" + c.second_line + "\n"), std::string::npos)
        << error_log();
    expect_unchanged(0);
    EXPECT_EQ(int{params.current_nb_points}, 512);
  }
  pc::serial_close(holder);
  EXPECT_EQ(fake.read_sent(1, 100), "");  // nothing reached the line
}

TEST_F(AcquisitionTest, APortThatIsNotAllowedNamesTheGroupToJoin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the acquisition as another user";
  ASSERT_TRUE(fake.ready());
  const std::string device = pc::serial_device_path();
  const group* dialout = getgrnam("dialout");
  if (!dialout) GTEST_SKIP() << "no group dialout here";
  const gid_t group_id = dialout->gr_gid;
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  // A serial port as Debian makes it: its group may read and write it, and
  // the user is not in that group.
  ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), group_id), 0);
  ASSERT_EQ(chmod(device.c_str(), 0660), 0);
  ASSERT_EQ(chmod(".", 0777), 0);  // for the error log
  begin("A");
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    acquire_waveform();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  chmod(device.c_str(), st.st_mode & 07777);
  chown(device.c_str(), static_cast<uid_t>(-1), st.st_gid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(error_log().find("\nSystem error as occured.\n" + device + ": Permission denied\nJoin its group: "
                             "sudo usermod -aG dialout $USER, then log in again.\n"),
            std::string::npos)
      << error_log();
}

TEST_F(AcquisitionTest, ABaudRateBeyondAnIntIsHeldAtItsEnds) {
  // A settings file or a user task can leave any double in the baud rate.
  const struct {
    double baud;
    const char* command;
  } cases[] = {{1e30, "PC2147483647,N,8,1\r"},
               {-1e30, "PC-2147483648,N,8,1\r"},
               {std::nan(""), "PC00000,N,8,1\r"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    FakePm97 instrument;
    ASSERT_TRUE(instrument.ready());
    instrument.answer([](const std::string&) { return std::string(); });
    std::remove("zqerror.log");
    begin("A");
    params.baud_rate = c.baud;
    acquire_waveform();
    instrument.stop();
    const std::vector<std::string> want = {c.command, "PC1200,n,8,1\r"};
    EXPECT_EQ(instrument.commands(), want);
    EXPECT_NE(error_log().find("#033"), std::string::npos);
    expect_unchanged(0);
  }
}

TEST_F(AcquisitionTest, SetupFormShowsTheSettingsAndStoresWhatIsTyped) {
  begin("<dump>2<Up><Up><Up>4800<Enter>5<Enter><Enter>7<Enter>");
  params.window_type = 3;
  params.signal_source = 11;
  params.baud_rate = 19200;
  params.wait_ticks = 18;
  acquisition_setup();
  ASSERT_GE(dumps.size(), 1u);
  const std::vector<std::string> rows = dump_rows(0);
  auto row_has = [&](int row, const std::string& text) {
    return row < static_cast<int>(rows.size()) && rows[row].find(text) != std::string::npos;
  };
  EXPECT_TRUE(row_has(3, "\u2500 PM97 Acquisition Setup \u2500"));
  EXPECT_TRUE(row_has(5, "   Window     Source"));
  EXPECT_TRUE(row_has(17, "11            Memory  8"));
  EXPECT_TRUE(row_has(6, " 0 None                    Baudrate     19200 "));
  EXPECT_TRUE(row_has(7, "Channel A    Waitticks  :   18 "));
  EXPECT_TRUE(row_has(9, "Channel A\u00B1B  Window type   :  3 "));
  EXPECT_TRUE(row_has(10, "Temp    1    Signal source : 11 "));
  EXPECT_EQ(int{params.window_type}, 2);
  EXPECT_EQ(int{params.signal_source}, 7);
  const double baud = params.baud_rate, wait = params.wait_ticks;
  EXPECT_EQ(baud, 4800.0);
  EXPECT_EQ(wait, 5.0);
}

TEST_F(AcquisitionTest, SetupFormRefusesValuesOutsideTheirRanges) {
  // 5 is no window: refused, and 4 then taken; 12 is no source, 0 neither. After
  // each refusal the next digit starts a new entry.
  begin("54" "120<Enter>9<Enter>");
  params.window_type = 0;
  params.signal_source = 1;
  acquisition_setup();
  EXPECT_EQ(int{params.window_type}, 4);
  EXPECT_EQ(int{params.signal_source}, 9);
}

// Esc ends the form; a value its range refuses is not stored, the setting keeps
// the value the form opened with, and the values it accepts are stored.
TEST_F(AcquisitionTest, EscInTheSetupFormStoresNoRefusedValue) {
  struct Case {
    const char* keys;
    int baud, wait, window, source;
  } cases[] = {
      {"<Up><Up>20000<Esc>", 19200, 18, 3, 11},
      {"<Up>0<Esc>", 19200, 18, 3, 11},
      {"5<Esc>", 19200, 18, 3, 11},
      {"<Up><Up>2400<Enter>40<Esc>", 2400, 18, 3, 11},
      {"<Up><Up>2400<Enter>7<Enter>1<Esc>", 2400, 7, 1, 11},
      {"2<Enter>0<Esc>", 19200, 18, 2, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    begin(c.keys);
    params.window_type = 3;
    params.signal_source = 11;
    params.baud_rate = 19200;
    params.wait_ticks = 18;
    acquisition_setup();
    const double baud = params.baud_rate, wait = params.wait_ticks;
    EXPECT_EQ(baud, c.baud);
    EXPECT_EQ(wait, c.wait);
    EXPECT_EQ(int{params.window_type}, c.window);
    EXPECT_EQ(int{params.signal_source}, c.source);
  }
}

TEST_F(AcquisitionTest, SetupFormShowsTheDeviceInUseListsThePortsAndTakesOneByItsNumber) {
  ASSERT_TRUE(fake.ready());
  const std::string line = pc::serial_device_path();  // the fake's device
  // A device directory: serial ports by their files, links to the fake's line.
  namespace fs = std::filesystem;
  const fs::path dev = fs::current_path() / "dev";
  fs::create_directories(dev / "serial" / "by-id");
  for (const char* name :
       {"ttyUSB10", "ttyUSB2", "ttyACM1", "ttyS63", "serial/by-id/usb-Maker_Device_0123-if00"})
    fs::create_symlink(line, dev / name);
  write_file((dev / "ttyUSB0").string(), "not a device");
  unsetenv("CORVANE_SERIAL");

  // 9 lists no port and is refused; 3 is the third port listed, and the
  // field then shows the device it picked.
  begin("<dump><Up><Up><Up>9<Enter><BS>3<Enter><dump><Esc>");
  pc::set_serial_device_directory(dev.c_str());
  pc::choose_serial_device("/dev/ttyUSB7");
  acquisition_setup();
  ASSERT_GE(dumps.size(), 1u);
  const std::vector<std::string> rows = dump_rows(0);
  ASSERT_GE(rows.size(), 18u);
  EXPECT_NE(rows[4].find("\u2502 Port : /dev/ttyUSB7 "), std::string::npos) << rows[4];
  // A pseudo-terminal named ttyS* has no UART; a plain file is no device.
  // The sigrok demo device follows the serial ports.
  const char* const listed[] = {"Ports :", "1 ttyUSB2", "2 ttyUSB10", "3 ttyACM1", "4 by-id/usb-Maker_D~",
                                "5 sigrok:demo"};
  for (int i = 0; i < 6; ++i) {
    // The list stands at column 28 of the form, after the left frame.
    const std::string& row = rows[11 + i];
    const std::string right = row.substr(row.find("\u2502") + 3);
    EXPECT_EQ(right.substr(28, std::string(listed[i]).size() + 1), std::string(listed[i]) + " ") << row;
  }
  ASSERT_GE(dumps.size(), 2u);
  // A path longer than the field is shown cut, its last character a '~'.
  std::string picked = (dev / "ttyACM1").string();
  if (picked.size() > 40) picked = picked.substr(0, 39) + "~";
  EXPECT_NE(dump_rows(1)[4].find("\u2502 Port : " + picked), std::string::npos) << dump_rows(1)[4];
  EXPECT_EQ(std::string(pc::chosen_serial_device()), (dev / "ttyACM1").string());
  EXPECT_EQ(read_text(kPortFileName), (dev / "ttyACM1").string() + "\n");
  expect_settings_unchanged();
}

// A device path longer than the Port field is shown cut, its last character
// a '~'; leaving the field as it is keeps the whole path.
TEST_F(AcquisitionTest, ALongPathInThePortFieldIsMarkedAsCut) {
  const std::string path = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";
  unsetenv("CORVANE_SERIAL");
  begin("<dump><Up><Up><Up><Enter><Esc>");
  pc::choose_serial_device(path.c_str());
  acquisition_setup();
  ASSERT_GE(dumps.size(), 1u);
  const std::vector<std::string> rows = dump_rows(0);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_NE(rows[4].find("\u2502 Port : " + path.substr(0, 39) + "~ \u2502"), std::string::npos) << rows[4];
  EXPECT_EQ(std::string(pc::chosen_serial_device()), path);
}

TEST_F(AcquisitionTest, APortWithAStableNameIsListedByItAloneWhenTheListIsFull) {
  // Six kernel names, each a device of its own, and stable names for two of
  // them: eight entries for six rows.
  namespace fs = std::filesystem;
  const fs::path dev = fs::current_path() / "dev";
  fs::create_directories(dev / "serial" / "by-id");
  const char* const devices[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom",
                                 pc::serial_device_path()};
  for (int i = 0; i < 6; ++i) fs::create_symlink(devices[i], dev / ("ttyUSB" + std::to_string(i)));
  fs::create_symlink("../../ttyUSB4", dev / "serial/by-id/usb-A-if00");
  fs::create_symlink("../../ttyUSB1", dev / "serial/by-id/usb-B-if00");
  unsetenv("CORVANE_SERIAL");

  // 5 is the first stable name.
  begin("<dump><Up><Up><Up>5<Enter><Esc>");
  pc::set_serial_device_directory(dev.c_str());
  acquisition_setup();
  ASSERT_GE(dumps.size(), 1u);
  const std::vector<std::string> rows = dump_rows(0);
  ASSERT_GE(rows.size(), 18u);
  const char* const listed[] = {"1 ttyUSB0", "2 ttyUSB2", "3 ttyUSB3", "4 ttyUSB5", "5 by-id/usb-A-if00",
                                "6 by-id/usb-B-if00"};
  for (int i = 0; i < 6; ++i) {
    const std::string& row = rows[12 + i];
    const std::string right = row.substr(row.find("\u2502") + 3);
    EXPECT_EQ(right.substr(28, std::string(listed[i]).size() + 1), std::string(listed[i]) + " ") << row;
  }
  EXPECT_EQ(std::string(pc::chosen_serial_device()), (dev / "serial/by-id/usb-A-if00").string());
}

// The kept choice is one line; a file without a line feed in its first 4 KiB is
// no choice, and is not read further (a huge one must not fill the memory).
TEST_F(AcquisitionTest, APortFileWithoutALineFeedIsNoChoice) {
  const struct {
    std::string text;
    const char* device;
  } cases[] = {{"/dev/ttyUSB7", "/dev/ttyUSB7"},
               {"/dev/ttyUSB7\nsecond line\n", "/dev/ttyUSB7"},
               {std::string(5000, 'x'), "/dev/ttyS0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    write_file(kPortFileName, c.text);
    begin("");
    unsetenv("CORVANE_SERIAL");
    EXPECT_EQ(adc_probe(), 1);
    EXPECT_STREQ(pc::serial_device_path(), c.device);
  }
}

// The second line of the kept choice is the instruments' rate: a number the
// form's field can hold, or no rate.
TEST_F(AcquisitionTest, TheKeptRateIsANumberOnTheSecondLine) {
  const struct {
    std::string text;
    const char* device;
    long long rate;
  } cases[] = {{"sigrok:demo\n96000\n", "sigrok:demo", 96000},
               {"sound\n 44100 \n", "sound", 44100},
               {"sound\nfast\n", "sound", 0},
               {"sound\n99999999999\n", "sound", 0},
               {"sound", "sound", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(kPortFileName, c.text);
    begin("");
    unsetenv("CORVANE_SERIAL");
    EXPECT_EQ(adc_probe(), 1);
    EXPECT_STREQ(pc::serial_device_path(), c.device);
    EXPECT_EQ(instrument_rate(), c.rate);
  }
}

TEST_F(AcquisitionTest, PortChoiceIsKeptAcrossRunsAndCorvaneSerialIsNoChoice) {
  write_file(kPortFileName, "/dev/ttyUSB5\n");
  begin("<dump><Enter><Enter>");
  unsetenv("CORVANE_SERIAL");
  EXPECT_STREQ(pc::serial_device_path(), "/dev/ttyS0");
  EXPECT_EQ(adc_probe(), 1);  // the start-up reads the choice
  EXPECT_STREQ(pc::serial_device_path(), "/dev/ttyUSB5");

  // The variable's device is shown and used, but the form passed over it
  // keeps the choice as it was.
  setenv("CORVANE_SERIAL", "/dev/ttyACM9", 1);
  acquisition_setup();
  ASSERT_GE(dumps.size(), 1u);
  EXPECT_NE(dump_row(0, 4).find("Port : /dev/ttyACM9 "), std::string::npos) << dump_row(0, 4);
  EXPECT_STREQ(pc::chosen_serial_device(), "/dev/ttyUSB5");
  EXPECT_EQ(read_text(kPortFileName), "/dev/ttyUSB5\n");

  // A name without a directory is a device under /dev; an emptied field is no
  // choice, the default device then.
  const struct {
    const char* keys;
    const char* chosen;
  } cases[] = {{"<Up><Up><Up>ttyUSB4<Enter><Esc>", "/dev/ttyUSB4"},
               {"<Up><Up><Up>x<BS><Enter><Esc>", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    begin(c.keys);
    acquisition_setup();
    EXPECT_STREQ(pc::chosen_serial_device(), c.chosen);
    EXPECT_EQ(read_text(kPortFileName), std::string(c.chosen) + "\n");
    EXPECT_STREQ(pc::serial_device_path(), "/dev/ttyACM9");
  }
  unsetenv("CORVANE_SERIAL");
  EXPECT_STREQ(pc::serial_device_path(), "/dev/ttyS0");
}

}  // namespace
