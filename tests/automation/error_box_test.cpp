// The error box: where it opens for one and three lines, its log entry, the
// help key, the macro stop, and error 4 for raised floating-point flags.
#include "automation/error_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfenv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "automation/floating_point.h"
#include "core/session.h"
#include "pc/pc.h"
#include "support/screen.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

std::string screen_at_key;  // the screen when the box asked for its first key

void capture(const char* text, void*) { screen_at_key = text; }

// Row r (0-based) of a dump, its heading line skipped.
std::string screen_row_of(const std::string& dump, int r) {
  size_t at = 0;
  for (int i = 0; i <= r; ++i) at = dump.find('\n', at) + 1;
  return dump.substr(at, dump.find('\n', at) - at);
}

class ErrorBox : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-errbox-XXXXXX";
    dir_ = mkdtemp(pattern);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    setenv("CORVANE_TIME", "2026-03-04 05:06:07", 1);
  }
  void start(const char* keys) {
    pc::start_headless(keys, capture, nullptr);
    pc::set_video_mode(3);
    w_reset();
    k_reset();
    f_reset();
    d_change(43, 0);  // the start-up defaults: titles left-aligned
    d_change(17, 17);
    d_change(16, 112);
    screen_at_key.clear();
    error_box_hooks = ErrorBoxHooks{};
  }
  std::string log() {
    std::ifstream in("zqerror.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST_F(ErrorBox, ThreeLinesOpenAtRow18AndOneLineAtRow20) {
  // Rows below are 0-based: the border lies one row above the interior.
  start("<dump>a");
  report_error(26, "one", "two", "three");
  EXPECT_NE(screen_at_key.find("\n\xE2\x94\x8C Error "), std::string::npos);
  std::string three = screen_at_key;
  start("<dump>A");
  report_error(3, "Command not available.");
  std::string one = screen_at_key;
  auto row = screen_row_of;
  EXPECT_EQ(row(three, 17).substr(0, 10), "\xE2\x94\x8C Error ");
  EXPECT_EQ(row(three, 19), "\xE2\x94\x82 Code : #26" + std::string(78 - 11, ' ') + "\xE2\x94\x82");
  EXPECT_EQ(row(three, 22).substr(0, 9), "\xE2\x94\x82 three");
  EXPECT_EQ(row(one, 19).substr(0, 10), "\xE2\x94\x8C Error ");
  EXPECT_EQ(row(one, 22).substr(0, 26), "\xE2\x94\x82 Command not available.");
  // Both boxes end on the same bottom line, with the two choices.
  EXPECT_NE(row(three, 24).find(" (A)cknowledge  or  (H)elp "), std::string::npos);
  EXPECT_NE(row(one, 24).find(" (A)cknowledge  or  (H)elp "), std::string::npos);
}

TEST_F(ErrorBox, AppendsItsLinesToTheLog) {
  start("a");
  report_error(3, "Command not available.");
  start("a");
  report_error(26, "I/O Error with file 'x.ffd' !", "second");
  EXPECT_EQ(log(),
            "\nERROR  #003 occured at 03/04/26 05:06:07\nCommand not available.\n"
            "\nERROR  #026 occured at 03/04/26 05:06:07\nI/O Error with file 'x.ffd' !\nsecond\n");
}

TEST_F(ErrorBox, ALogThatCannotBeWrittenIsToldOnceInTheFirstBoxThatLosesItsRecord) {
  reset_error_log_notice();
  start("a");
  report_error(3, "recorded");
  ASSERT_EQ(mkdir("zqerror.log.d", 0700), 0);
  ASSERT_EQ(rename("zqerror.log", "zqerror.log.kept"), 0);
  ASSERT_EQ(rename("zqerror.log.d", "zqerror.log"), 0);  // a directory: no record can be appended

  start("<dump>a");
  report_error(26, "one", "two", "three");
  const std::string first = screen_at_key;
  start("<dump>a");
  report_error(3, "Command not available.");
  const std::string second = screen_at_key;
  // The box grows by the line; the bottom line stays where it is.
  EXPECT_NE(first.find("\n\xE2\x94\x8C Error "), std::string::npos);
  EXPECT_EQ(screen_row_of(first, 16).substr(0, 10), "\xE2\x94\x8C Error ");
  EXPECT_EQ(screen_row_of(first, 21).substr(0, 9), "\xE2\x94\x82 three");
  EXPECT_EQ(screen_row_of(first, 22).substr(0, 4 + std::strlen(kLogLostLine)),
            "\xE2\x94\x82 " + std::string(kLogLostLine));
  EXPECT_NE(screen_row_of(first, 24).find(" (A)cknowledge  or  (H)elp "), std::string::npos);
  EXPECT_NE(std::string(kLogLostLine).find("zqerror.log"), std::string::npos);
  EXPECT_EQ(second.find(kLogLostLine), std::string::npos);  // once per run
  EXPECT_EQ(screen_row_of(second, 19).substr(0, 10), "\xE2\x94\x8C Error ");

  // The log back: records go on, in the file as it was.
  ASSERT_EQ(rmdir("zqerror.log"), 0);
  ASSERT_EQ(rename("zqerror.log.kept", "zqerror.log"), 0);
  start("a");
  report_error(4, "again");
  EXPECT_NE(log().find("recorded\n"), std::string::npos);
  EXPECT_NE(log().find("again\n"), std::string::npos);
  EXPECT_EQ(log().find("three"), std::string::npos);
}

std::string help_topic;
int macro_stops = 0;

TEST_F(ErrorBox, HelpOpensTheTopicOfTheNumberAndOnlyAEndsTheWait) {
  start("xh<Enter>a");
  help_topic.clear();
  macro_stops = 0;
  error_box_hooks.open_help = [](const char* topic, HelpFailureNotice, void*) { help_topic = topic; };
  error_box_hooks.stop_macro = [] { ++macro_stops; };
  int beeps = pc::beep_count();
  report_error(26, "line");
  EXPECT_EQ(help_topic, "ERR026");
  EXPECT_EQ(macro_stops, 1);
  EXPECT_EQ(pc::beep_count(), beeps + 1);
  // The box is gone: the screen behind it is back.
  EXPECT_EQ(screen_row(19), std::string(80, ' '));
}

TEST_F(ErrorBox, RaisedFloatingPointFlagsAreReportedOnceAsError4) {
  start("a");
  volatile double zero = 0.0;
  volatile double x = 1.0 / zero;
  (void)x;
  check_floating_point();
  check_floating_point();  // the flags were cleared: no second report
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
  const std::string expected = "\nERROR  #004 occured at 03/04/26 05:06:07\n"
                               "A div_by_zero or floating point error has occured !\n";
  EXPECT_EQ(log(), expected);
  // An inexact result alone is no error.
  start("");
  volatile double third = 1.0 / 3.0;
  (void)third;
  check_floating_point();
  EXPECT_EQ(log(), expected);
}

}  // namespace
