// End to end: the settings file and a signal file are saved as the user set them
// up. Links are written through; as the unprivileged user nobody, a writable file
// in a directory nobody may not write is saved in place, a file nobody may not
// write is refused (errors 26 and 24) and left whole, where the directory
// allows it the files are replaced atomically with their permission bits kept,
// and a new file is nobody's, with the mode the umask leaves.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
// Saves the empty memory 0 as X (confirming the overwrite), leaves the file
// menu and quits, which saves the settings; the second script acknowledges
// (A) the error boxes of both saves refused.
constexpr const char* kSaveAndQuit = "IS0X<Enter>y<Enter> QY";
constexpr const char* kSaveRefusedAndQuit = "IS0X<Enter>y<Enter>A QYA";
// What the empty memory saves: domain '-', 'B', no description, 0 points.
const std::string kEmptyMemoryFile("-B\n\0\0", 5);

struct stat info(const std::string& path) {
  struct stat s {};
  lstat(path.c_str(), &s);
  return s;
}

class SavedFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
    // One byte more than the settings image: a save is seen by the length it
    // leaves (the start-up values it changes differ from machine to machine).
    std::string settings = read_file(at("SYSPAR.FFT")) + "!";
    ASSERT_EQ(settings.size(), 747u);
    settings_ = settings;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);  // (empty when the test was skipped)
  }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  // The two files saved, in place of those setup_work_dir made, with this mode.
  void place_files(const std::string& settings_path, const std::string& signal_path, mode_t mode) {
    fs::remove(at("SYSPAR.FFT"));
    write_file(settings_path, settings_);
    write_file(signal_path, "old signal file");
    ASSERT_EQ(chmod(settings_path.c_str(), mode), 0);
    ASSERT_EQ(chmod(signal_path.c_str(), mode), 0);
  }
  // Entries whose name begins with '.': temporaries a save left behind.
  int hidden_entries() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      count += entry.path().filename().string()[0] == '.';
    return count;
  }

  std::string dir_;
  std::string settings_;
};

TEST_F(SavedFiles, LinksAreWrittenThroughAndTheTargetsKeepTheirModes) {
  fs::create_directory(at("conf"));
  fs::create_directory(at("store"));
  place_files(at("conf/settings.fft"), at("store/kept.ffd"), 0640);
  ASSERT_EQ(chmod(at("store/kept.ffd").c_str(), 0604), 0);
  fs::create_symlink("conf/settings.fft", at("SYSPAR.FFT"));
  fs::create_symlink(at("store/kept.ffd"), at("X.ffd"));

  ProgramRun run = run_program(dir_, "-l", kSaveAndQuit);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(fs::read_symlink(at("SYSPAR.FFT")), "conf/settings.fft");
  EXPECT_EQ(fs::read_symlink(at("X.ffd")), at("store/kept.ffd"));
  EXPECT_EQ(read_file(at("conf/settings.fft")).size(), 746u);
  EXPECT_EQ(read_file(at("store/kept.ffd")), kEmptyMemoryFile);
  EXPECT_EQ(info(at("conf/settings.fft")).st_mode & 07777, 0640u);
  EXPECT_EQ(info(at("store/kept.ffd")).st_mode & 07777, 0604u);
  EXPECT_EQ(read_file(at("zqerror.log")), "");
}

// The permission cases need a user that permissions stop, which root is not.
class SavedFilesAsNobody : public SavedFiles {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the program as the user nobody";
    if (std::system((std::string(kAsNobody) + " true 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
    SavedFiles::SetUp();
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  }
  void give_to_nobody(const std::string& path) { ASSERT_EQ(chown(path.c_str(), uid_, gid_), 0); }

  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(SavedFilesAsNobody, AWritableFileInADirectoryNobodyMayNotWriteIsSavedInPlace) {
  place_files(at("SYSPAR.FFT"), at("X.ffd"), 0666);  // root's directory and files
  write_file(at("zqerror.log"), "");
  ASSERT_EQ(chmod(at("zqerror.log").c_str(), 0666), 0);
  const ino_t settings_inode = info(at("SYSPAR.FFT")).st_ino;
  const ino_t signal_inode = info(at("X.ffd")).st_ino;

  ProgramRun run = run_program(dir_, "-l", kSaveAndQuit, kAsNobody);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_file(at("SYSPAR.FFT")).size(), 746u);
  EXPECT_EQ(read_file(at("X.ffd")), kEmptyMemoryFile);
  EXPECT_EQ(info(at("SYSPAR.FFT")).st_ino, settings_inode);
  EXPECT_EQ(info(at("X.ffd")).st_ino, signal_inode);
  EXPECT_EQ(info(at("SYSPAR.FFT")).st_mode & 07777, 0666u);
  EXPECT_EQ(info(at("X.ffd")).st_mode & 07777, 0666u);
  EXPECT_EQ(read_file(at("zqerror.log")), "");
}

TEST_F(SavedFilesAsNobody, AFileNobodyMayNotWriteIsRefusedAndNeverReplaced) {
  give_to_nobody(dir_);  // a rename could replace the files: it must not
  place_files(at("SYSPAR.FFT"), at("X.ffd"), 0444);
  const ino_t settings_inode = info(at("SYSPAR.FFT")).st_ino;
  const ino_t signal_inode = info(at("X.ffd")).st_ino;

  ProgramRun run = run_program(dir_, "-l", kSaveRefusedAndQuit, kAsNobody);
  EXPECT_EQ(run.status, 1) << run.output;  // the settings could not be saved
  EXPECT_EQ(read_file(at("SYSPAR.FFT")), settings_);
  EXPECT_EQ(read_file(at("X.ffd")), "old signal file");
  EXPECT_EQ(info(at("SYSPAR.FFT")).st_ino, settings_inode);
  EXPECT_EQ(info(at("X.ffd")).st_ino, signal_inode);
  const std::string log = read_file(at("zqerror.log"));
  EXPECT_NE(log.find("#026"), std::string::npos) << log;
  EXPECT_NE(log.find("I/O Error with file 'X.ffd' !"), std::string::npos) << log;
  EXPECT_NE(log.find("#024"), std::string::npos) << log;
  EXPECT_NE(log.find("File 'SYSPAR.FFT' could not be saved properly !"), std::string::npos) << log;
  EXPECT_EQ(hidden_entries(), 0);
}

TEST_F(SavedFilesAsNobody, WhereTheDirectoryAllowsItTheFilesAreReplacedWithTheirModes) {
  give_to_nobody(dir_);
  place_files(at("SYSPAR.FFT"), at("X.ffd"), 0600);
  give_to_nobody(at("SYSPAR.FFT"));
  give_to_nobody(at("X.ffd"));
  ASSERT_EQ(chmod(at("X.ffd").c_str(), 0640), 0);
  const ino_t settings_inode = info(at("SYSPAR.FFT")).st_ino;
  const ino_t signal_inode = info(at("X.ffd")).st_ino;

  ProgramRun run = run_program(dir_, "-l", kSaveAndQuit, kAsNobody);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_file(at("SYSPAR.FFT")).size(), 746u);
  EXPECT_EQ(read_file(at("X.ffd")), kEmptyMemoryFile);
  // New files renamed over the old ones, as nobody's, with the old modes.
  EXPECT_NE(info(at("SYSPAR.FFT")).st_ino, settings_inode);
  EXPECT_NE(info(at("X.ffd")).st_ino, signal_inode);
  EXPECT_EQ(info(at("SYSPAR.FFT")).st_mode & 07777, 0600u);
  EXPECT_EQ(info(at("X.ffd")).st_mode & 07777, 0640u);
  EXPECT_EQ(info(at("X.ffd")).st_uid, uid_);
  EXPECT_EQ(hidden_entries(), 0);
}

TEST_F(SavedFilesAsNobody, ANewFileIsNobodysWithTheModeOfTheUmaskAndAppearsWhole) {
  give_to_nobody(dir_);
  give_to_nobody(at("SYSPAR.FFT"));
  ProgramRun run = run_program(dir_, "-l", "IS0NEW<Enter><Enter> QY",
                               std::string(kAsNobody) + " sh -c 'umask 027; exec \"$0\" \"$@\"'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_file(at("NEW.ffd")), kEmptyMemoryFile);
  EXPECT_EQ(info(at("NEW.ffd")).st_mode & 07777, 0640u);
  EXPECT_EQ(info(at("NEW.ffd")).st_uid, uid_);
  EXPECT_EQ(info(at("NEW.ffd")).st_nlink, 1u);
  EXPECT_EQ(hidden_entries(), 0);
}

}  // namespace
