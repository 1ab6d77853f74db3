// End to end: the files the program writes as the user goes (the recorder's
// learn.mac, the cursor screen's zqdigit.prn, the kept port in zqport.txt)
// that cannot be written are told in error box 26 with the file's name and the
// system's reason; the session goes on and the old file stays as it was. Run as
// the user nobody, whom permissions stop, in a directory nobody owns (where a
// rename could replace the files: it must not); and, for any user, with a
// directory or a pipe in the file's place.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
// The dual sine of the signal generator, plotted.
const std::string kPlot = "GS<Enter><Enter><Enter><Enter><Enter><Enter>E";

bool shows(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& row : screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

class UnsavedFiles : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the program as the user nobody";
    if (std::system((std::string(kAsNobody) + " true 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // A file of root's that nobody may read but not write.
  void place_read_only(const std::string& name, const std::string& contents) {
    write_file(at(name), contents);
    ASSERT_EQ(chmod(at(name).c_str(), 0444), 0);
  }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  // The box of a file not saved, in the log and (`on_screen`) on the run's
  // first screen. (A graph's dump holds its own text layer only.)
  void expect_box(const ProgramRun& run, const std::string& name, bool on_screen = true) {
    const auto screens = run.screens();
    ASSERT_FALSE(screens.empty()) << run.output;
    if (on_screen) {
      EXPECT_TRUE(shows(screens[0], "Code : #26")) << run.output;
      EXPECT_TRUE(shows(screens[0], " I/O Error with file '" + name + "' !")) << run.output;
      EXPECT_TRUE(shows(screens[0], " Permission denied")) << run.output;
    }
    EXPECT_NE(read_file(at("zqerror.log")).find("\nI/O Error with file '" + name + "' !\nPermission denied\n"),
              std::string::npos);
  }

  std::string dir_;
};

TEST_F(UnsavedFiles, EachFileNotWrittenIsToldAndKeepsWhatItHeld) {
  // The recorder stops: SAM was recorded (the three keys of SLM are not).
  place_read_only("learn.mac", "old keys");
  ProgramRun learn = run_program(dir_, "-x", "SLMSAMSLM<dump>AQPRY", kAsNobody);
  EXPECT_EQ(learn.status, 0) << learn.output;
  expect_box(learn, "learn.mac");
  EXPECT_EQ(read_file(at("learn.mac")), "old keys");

  // A measurement stored; after the box the cursor screen still measures.
  place_read_only("zqdigit.prn", "0,0,1,2,3,4\n");
  ProgramRun store = run_program(dir_, "-l", kPlot + "E<Enter><dump>SA<Right><Enter><dump>QQ QY", kAsNobody);
  EXPECT_EQ(store.status, 0) << store.output;
  expect_box(store, "zqdigit.prn", false);
  const auto screens = store.screens();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_TRUE(shows(screens[1], "DM0 M0 Left = (")) << store.output;
  EXPECT_NE(screens[1], screens[0]);  // measured again, one pixel to the right
  EXPECT_EQ(read_file(at("zqdigit.prn")), "0,0,1,2,3,4\n");

  // A port typed into the set-up form.
  place_read_only("zqport.txt", "/dev/ttyS3\n");
  ProgramRun port = run_program(dir_, "-l", "RS<Up><Up><Up>/dev/ttyUSB9<Enter><Esc><dump>A QY", kAsNobody);
  EXPECT_EQ(port.status, 0) << port.output;
  expect_box(port, "zqport.txt");
  EXPECT_EQ(read_file(at("zqport.txt")), "/dev/ttyS3\n");

  // Nothing left behind by the refused saves.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// A directory where the file should be: refused by the system for any user,
// root too; the box gives its reason, and the directory stays as it was.
struct FileCase {
  const char* name;
  const char* args;
  std::string keys;  // the save, the box dumped, A, and the end
};
const FileCase kFileCases[] = {
    {"learn.mac", "-x", "SLMSAMSLM<dump>AQPRY"},
    {"zqdigit.prn", "-l", kPlot + "E<Enter>S<dump>AQQ QY"},
    {"zqport.txt", "-l", "RS<Up><Up><Up>/dev/ttyUSB9<Enter><Esc><dump>A QY"},
};

TEST(UnsavedFilesOfAnyUser, ADirectoryInTheFilesPlaceIsTold) {
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    const std::string dir = make_temp_dir();
    setup_work_dir(dir);
    fs::create_directory(dir + "/" + c.name);
    ProgramRun run = run_program(dir, c.args, c.keys);
    EXPECT_EQ(run.status, 0) << run.output;
    const auto screens = run.screens();
    ASSERT_FALSE(screens.empty()) << run.output;
    EXPECT_TRUE(shows(screens[0], "Code : #26")) << run.output;
    EXPECT_TRUE(shows(screens[0], " I/O Error with file '" + std::string(c.name) + "' !")) << run.output;
    EXPECT_TRUE(shows(screens[0], " Is a directory")) << run.output;
    EXPECT_TRUE(fs::is_directory(dir + "/" + c.name));
    EXPECT_TRUE(fs::is_empty(dir + "/" + c.name));
    fs::remove_all(dir);
  }
}

// A pipe that nobody reads in the file's place never holds the program, neither
// where the file is read at the start nor where it is written: the save is
// refused in the box and the session goes on (`timeout` ends a run that waits).
TEST(UnsavedFilesOfAnyUser, APipeInTheFilesPlaceHoldsNothing) {
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    const std::string dir = make_temp_dir();
    setup_work_dir(dir);
    ASSERT_EQ(mkfifo((dir + "/" + c.name).c_str(), 0666), 0);
    ProgramRun run = run_program(dir, c.args, c.keys, "timeout 20");
    EXPECT_EQ(run.status, 0) << run.output;
    const auto screens = run.screens();
    ASSERT_FALSE(screens.empty()) << run.output;
    EXPECT_TRUE(shows(screens[0], " I/O Error with file '" + std::string(c.name) + "' !")) << run.output;
    fs::remove_all(dir);
  }
}

}  // namespace
