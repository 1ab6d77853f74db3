// End to end: start-up, the main menu, the memory toggle, the exit question,
// the missing settings file, a bad switch and the settings round trip, run on
// the real program with key scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/system_parameters.h"
#include "support/run_program.h"

namespace {

const std::vector<std::string> kMainMenuScreen = {
    "=== screen mode=3 rows=25 columns=80 page=0 cursor=24,1",
    "Corvane, The Wavedesk    Version 3.22    13:00:00",
    "",
    "",
    "",
    "Current_nb_points :   512    Printer_type : Not available",
    "",
    "",
    "",
    "",
    "   File_name   Nb_points      Description              Domain  Actif",
    "",
    "0                  0                                   -       (X)",
    "1                  0                                   -       ( )",
    "",
    "",
    "",
    "",
    "",
    "Select main menu :",
    "f(I)les..       (G)enerator.. (A)nalysis..  (F)ourier..         (P)lot..",
    "s(T)atistics..  (O)ptions..   (M)emory      (R)eal_time_ADC..   (U)ser_task",
    "(C)ommand_mode  (L)abel_memo  (E)xe_macro   (D)os_shell         (H)elp",
    "(Q)uit",
    "",
    "",
};

class Workbench : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
  }
  std::string dir_;
};

TEST_F(Workbench, StartsWithTheBannerThenShowsTheMainMenu) {
  ProgramRun run = run_program(dir_, "", "<dump> <dump>");
  EXPECT_EQ(run.status, 3);  // the script ran out at the menu
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(screens[0][1], "Corvane. The Wavedesk Package !     Version 3.22");
  EXPECT_EQ(screens[0][25], "Strike any key to continue ....");
  EXPECT_EQ(screens[1], kMainMenuScreen);
}

TEST_F(Workbench, MemoryToggleMovesTheActiveMarkerAndBack) {
  ProgramRun run = run_program(dir_, "-l", "m<dump>M<dump>");
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(screens[0][12].substr(63), "( )");
  EXPECT_EQ(screens[0][13].substr(63), "(X)");
  EXPECT_EQ(screens[1], kMainMenuScreen);
}

TEST_F(Workbench, OtherKeysOnlyRedrawTheMenu) {
  ProgramRun run = run_program(dir_, "-l", "BJKNSVWXYZ0 9<dump>");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.last_screen(), kMainMenuScreen);
}

TEST_F(Workbench, TheExitQuestionAsksAndNKeepsTheSession) {
  std::string before = read_file(dir_ + "/SYSPAR.FFT");
  ProgramRun run = run_program(dir_, "-l", "Q<dump>n<dump>qY");
  EXPECT_EQ(run.status, 0);
  auto screens = run.screens();
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[0][25], "Exit from ZQ ! Are you sure [ Y,N ] ?");
  EXPECT_EQ(screens[1], kMainMenuScreen);
  // Y: the settings are written and the farewell line is the last thing shown.
  EXPECT_EQ(screens[2][25], "You quit now ZQ. Bye !");
  EXPECT_EQ(screens[2][24], "Exit from ZQ ! Are you sure [ Y,N ] ?");
  EXPECT_EQ(read_file(dir_ + "/SYSPAR.FFT").size(), 746u);
}

TEST_F(Workbench, AMissingSettingsFileEndsTheRunAfterError22) {
  std::remove((dir_ + "/SYSPAR.FFT").c_str());
  ProgramRun run = run_program(dir_, "", "<dump>a");
  EXPECT_EQ(run.status, 1);
  auto screens = run.screens();
  ASSERT_EQ(screens.size(), 2u);
  const auto& box = screens[0];
  // Three lines: the box opens at row 18 (its border one row higher) and ends on row 24.
  EXPECT_EQ(box[18].substr(0, 10), "\xE2\x94\x8C Error ");  // the top-left corner, then the title
  EXPECT_NE(box[20].find(" Code : #22"), std::string::npos);
  EXPECT_NE(box[21].find(" File 'SYSPAR.FFT' not found !"), std::string::npos);
  EXPECT_NE(box[22].find(" Execution not possible !"), std::string::npos);
  EXPECT_NE(box[23].find("  Running session aborted !"), std::string::npos);
  EXPECT_NE(box[25].find(" (A)cknowledge  or  (H)elp "), std::string::npos);
  EXPECT_NE(screens[1][2].find("You quit now ZQ . Bye !"), std::string::npos);
  EXPECT_EQ(read_file(dir_ + "/zqerror.log"),
            "\nERROR  #022 occured at 12/22/26 13:00:00\nFile 'SYSPAR.FFT' not found !"
            "\nExecution not possible !\n Running session aborted !\n");
  EXPECT_EQ(read_file(dir_ + "/SYSPAR.FFT"), "");  // nothing written on the error path
}

TEST_F(Workbench, ABadSwitchPrintsTwoLinesAndEndsWithStatus1) {
  for (const char* word : {"-a", "-mlxq"}) {
    ProgramRun run = run_program(dir_, word, "");
    EXPECT_EQ(run.status, 1) << word;
    // The last line ends too, so that the shell's prompt starts a line of its own.
    EXPECT_EQ(run.output, "\n\aError : invalid command line switch\nValid switches are : -m, -x -l\n")
        << word;
  }
  // The first character is not examined: "xm" is taken as "-m".
  ProgramRun run = run_program(dir_, "xl", "QY");
  EXPECT_EQ(run.status, 0);
}

// A display the program does not know is refused before anything is drawn,
// with the values it takes; an empty value is the default choice.
TEST_F(Workbench, AnUnknownDisplayIsRefusedWithTheValuesItTakes) {
  for (const char* value : {"bogus", "Headless", "tty"}) {
    ProgramRun run = run_program(dir_, "-l", "QY", std::string("CORVANE_DISPLAY=") + value);
    EXPECT_EQ(run.status, 1) << value;
    EXPECT_EQ(run.output, "") << value;
    EXPECT_EQ(run.errors, "corvane: CORVANE_DISPLAY=" + std::string(value) +
                              " is not known; it takes terminal, window or headless.\n");
  }
  ProgramRun run = run_program(dir_, "-l", "QY", "CORVANE_DISPLAY= DISPLAY= WAYLAND_DISPLAY=");
  EXPECT_EQ(run.status, 0) << run.errors;  // not on a terminal, no display: headless
}

TEST_F(Workbench, TheSettingsComeBackUnchangedButForTheStartUpValues) {
  SystemParameters p = default_parameters();
  for (int i = 0; i < 104; ++i) p.reserved[i] = static_cast<uint8_t>(0xA5 ^ i);
  p.active_memory = 1;   // forced to 0 at start
  p.adc_present = 0;     // replaced by the probe
  p.plot.has_mouse = 1;  // replaced by the probe: a terminal has no mouse
  p.sin1_frequency = 33.5;
  p.printer_type = 1;
  std::string bytes(reinterpret_cast<const char*>(&p), sizeof p);
  write_file(dir_ + "/SYSPAR.FFT", bytes);

  ProgramRun run = run_program(dir_, "-l", "<dump>QY");
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.screens().empty());
  EXPECT_EQ(run.screens()[0][5], "Current_nb_points :   512    Printer_type : IBM assumed");

  std::string after = read_file(dir_ + "/SYSPAR.FFT");
  ASSERT_EQ(after.size(), 746u);
  SystemParameters q;
  std::memcpy(&q, after.data(), sizeof q);
  EXPECT_EQ(std::memcmp(q.reserved, p.reserved, sizeof p.reserved), 0);
  EXPECT_EQ(q.active_memory, 0);
  EXPECT_EQ(q.adc_present, 1);
  EXPECT_EQ(q.plot.has_mouse, 0);
  p.active_memory = 0;
  p.adc_present = 1;
  p.plot.has_mouse = 0;
  EXPECT_EQ(std::memcmp(&q, &p, sizeof p), 0);

  // The record keeps the active memory of the session that wrote it.
  EXPECT_EQ(run_program(dir_, "-l", "MQY").status, 0);
  EXPECT_EQ(read_file(dir_ + "/SYSPAR.FFT")[2], '\x01');
}

TEST_F(Workbench, CommandModeRunsCommandsAndLeavesWithSme) {
  // C enters command mode with an empty prompt; the third letter ends the field; SAM
  // toggles the memory and Enter alone repeats it; QPR asks the exit question; SME
  // returns to the menu.
  ProgramRun run = run_program(dir_, "-l", "C<dump>SAM<dump><Enter><dump>QPR<dump>nSME<dump>");
  auto screens = run.screens();
  ASSERT_EQ(screens.size(), 6u);  // and the last dump as the script ran out
  EXPECT_EQ(screens[0][22].substr(15), "\xE2\x94\x82 Enter a command ( HLP to obtain help ! ) :     \xE2\x94\x82");
  EXPECT_EQ(screens[1][13].substr(63), "(X)");
  EXPECT_NE(screens[1][22].find(": SAM"), std::string::npos);  // the last command proposed
  EXPECT_EQ(screens[2][13].substr(63), "( )");
  EXPECT_EQ(screens[3][25], "Exit from ZQ ! Are you sure [ Y,N ] ?");
  EXPECT_EQ(screens[4][19], "Select main menu :");
  EXPECT_EQ(screens[4][12].substr(63), "(X)");
}

TEST_F(Workbench, UnknownCommandsReportError3) {
  ProgramRun run = run_program(dir_, "-x", "ABC<Enter><dump>a<dump>");
  auto screens = run.screens();
  ASSERT_EQ(screens.size(), 3u);  // and the last dump as the script ran out
  EXPECT_NE(screens[0][23].find(" Command not available."), std::string::npos);
  // Two letters only: no report, and the prompt proposes them marked with '@'.
  ProgramRun marked = run_program(dir_, "-x", "AB<Enter><dump>");
  ASSERT_FALSE(marked.screens().empty());
  EXPECT_NE(marked.screens()[0][22].find(": @B "), std::string::npos);
  EXPECT_NE(read_file(dir_ + "/zqerror.log").find("ERROR  #003 occured at 12/22/26 13:00:00\nCommand not available.\n"),
            std::string::npos);
}

}  // namespace

namespace {

// Key words of a macro file: 16-bit little-endian.
std::string macro_words(std::initializer_list<uint16_t> words) {
  std::string bytes;
  for (uint16_t w : words) {
    bytes += static_cast<char>(w & 0xFF);
    bytes += static_cast<char>(w >> 8);
  }
  return bytes;
}

TEST_F(Workbench, TheStartUpMacroAndTheFunctionKeysPlayTheirFiles) {
  // -x plays "zqauto" before the first prompt: SAM toggles the memory, SME returns to the menu.
  write_file(dir_ + "/zqauto.mac", macro_words({'S', 'A', 'M', 'S', 'M', 'E'}));
  // F1 plays "FN01": M toggles the memory back.
  write_file(dir_ + "/FN01.mac", macro_words({'M'}));
  // Keys of the script come first, as typed keys do: <ticks> lets the macros play.
  ProgramRun run = run_program(dir_, "-x", "<ticks 20><dump><F1><ticks 5><dump>QY");
  EXPECT_EQ(run.status, 0);
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(screens[0][19], "Select main menu :");
  EXPECT_EQ(screens[0][13].substr(63), "(X)");
  EXPECT_EQ(screens[1][12].substr(63), "(X)");
}

}  // namespace

namespace {

TEST_F(Workbench, HelpOpensOnItsOwnPageAndLeavesTheMenuAsItWas) {
  // H opens the main menu's page on a second video page; Q leaves the viewer.
  ProgramRun run = run_program(dir_, "-l", "H<dump>Q<dump>QY");
  EXPECT_EQ(run.status, 0);
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_NE(screens[0][0].find("page=1"), std::string::npos) << screens[0][0];
  EXPECT_EQ(screens[0][1], "MAIN MENU");
  EXPECT_EQ(screens[1], kMainMenuScreen);
}

}  // namespace
