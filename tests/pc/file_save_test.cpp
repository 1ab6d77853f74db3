// Saving a file as the user set it up: links written through (chains, relative,
// dangling), permission bits, owner and hard links kept, a new file's mode from
// the umask, what is no regular file refused, a device written as it is. The permission cases of an
// unprivileged user are run on the real program (e2e/saved_files_test.cpp).
#include "pc/file_save.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class FileSave : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static int save(const std::string& path, const std::string& bytes) {
    return pc::save_file(path.c_str(), bytes.data(), bytes.size());
  }
  static struct stat info(const std::string& path) {
    struct stat s {};
    lstat(path.c_str(), &s);
    return s;
  }
  // Nothing but the named entries in the directory: no temporary left behind.
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  std::string dir_;
};

TEST_F(FileSave, LinksAreWrittenThroughAndStayLinks) {
  fs::create_directory(at("real"));
  write(at("real/data.ffd"), "old contents, longer than the new");
  struct Link {
    const char* name;
    const char* target;
  } links[] = {
      {"relative.ffd", "real/data.ffd"},  // resolved from the link's own directory
      {"chain.ffd", "relative.ffd"},      // a link to a link
  };
  for (const Link& l : links) fs::create_symlink(l.target, at(l.name));
  fs::create_symlink(at("real/data.ffd"), at("real/absolute.ffd"));

  for (const char* name : {"relative.ffd", "chain.ffd", "real/absolute.ffd"}) {
    SCOPED_TRACE(name);
    const std::string bytes = std::string("new through ") + name;
    ASSERT_EQ(save(at(name), bytes), 0);
    EXPECT_EQ(read(at("real/data.ffd")), bytes);
    EXPECT_TRUE(fs::is_symlink(at(name)));
  }
  EXPECT_EQ(fs::read_symlink(at("chain.ffd")), "relative.ffd");
  EXPECT_EQ(entries(), 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(at("real")), fs::directory_iterator()), 2);

  // A dangling link makes its target; a loop of links saves nothing.
  fs::create_symlink("real/made.ffd", at("dangling.ffd"));
  ASSERT_EQ(save(at("dangling.ffd"), "made"), 0);
  EXPECT_TRUE(fs::is_symlink(at("dangling.ffd")));
  EXPECT_EQ(read(at("real/made.ffd")), "made");
  fs::create_symlink("loop2", at("loop1"));
  fs::create_symlink("loop1", at("loop2"));
  EXPECT_EQ(save(at("loop1"), "x"), -1);
  EXPECT_FALSE(fs::exists(at("real/loop1")));
}

TEST_F(FileSave, TheFileKeepsItsPermissionBitsOwnerAndHardLinks) {
  for (mode_t mode : {0600, 0640, 0604, 0751, 0666}) {
    SCOPED_TRACE(mode);
    const std::string path = at("kept.ffd");
    write(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(save(path, "new"), 0);
    EXPECT_EQ(read(path), "new");
    EXPECT_EQ(info(path).st_mode & 07777, mode);
  }
  EXPECT_EQ(entries(), 1u);

  // A file of another owner keeps its owner where the saver may give it away.
  if (geteuid() == 0) {
    const std::string path = at("owned.ffd");
    write(path, "old");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(save(path, "new"), 0);
    EXPECT_EQ(info(path).st_uid, 65534u);
    EXPECT_EQ(info(path).st_gid, 65534u);
  }

  // A file with two names stays one file: both names see the new contents.
  write(at("first.ffd"), "old");
  fs::create_hard_link(at("first.ffd"), at("second.ffd"));
  ASSERT_EQ(save(at("first.ffd"), "saved"), 0);
  EXPECT_EQ(read(at("second.ffd")), "saved");
  EXPECT_EQ(info(at("first.ffd")).st_ino, info(at("second.ffd")).st_ino);
}

TEST_F(FileSave, ANewFileTakesItsModeFromTheUmaskAndReplacesAtomically) {
  const mode_t previous = umask(027);
  const int result = save(at("new.ffd"), "fresh");
  umask(previous);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(info(at("new.ffd")).st_mode & 07777, 0640u);
  // Where the directory may be written the old file is replaced by a rename.
  const ino_t before = info(at("new.ffd")).st_ino;
  ASSERT_EQ(save(at("new.ffd"), "again"), 0);
  EXPECT_NE(info(at("new.ffd")).st_ino, before);
  EXPECT_EQ(read(at("new.ffd")), "again");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FileSave, WhatIsNoRegularFileOrHasNoDirectoryIsRefused) {
  fs::create_directory(at("folder.ffd"));
  ASSERT_EQ(mkfifo(at("pipe.ffd").c_str(), 0666), 0);
  fs::create_symlink("folder.ffd", at("to_folder.ffd"));
  for (const char* name : {"folder.ffd", "pipe.ffd", "to_folder.ffd", "no/such/dir.ffd"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(save(at(name), "x"), -1);
  }
  EXPECT_TRUE(fs::is_directory(at("folder.ffd")));
  EXPECT_TRUE(fs::is_fifo(at("pipe.ffd")));
  EXPECT_EQ(entries(), 3u);
  EXPECT_EQ(pc::save_file("", "x", 1), -1);
}

// A device behind the name is written as it is, and its own failure is the
// reason given: /dev/full fills up, /dev/null takes everything. A pipe nobody
// reads is refused at once; the save never waits for a reader (a child that
// the alarm ends would fail the case instead of hanging the test).
TEST_F(FileSave, ADeviceIsWrittenAsItIsAndAPipeNeverWaits) {
  fs::create_symlink("/dev/full", at("full.mac"));
  fs::create_symlink("/dev/null", at("null.mac"));
  ASSERT_EQ(mkfifo(at("pipe.prn").c_str(), 0666), 0);
  errno = 0;
  EXPECT_EQ(save(at("full.mac"), "keys"), -1);
  EXPECT_EQ(errno, ENOSPC);
  errno = 0;
  EXPECT_EQ(pc::append_file(at("full.mac").c_str(), "line", 4), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(save(at("null.mac"), "keys"), 0);
  EXPECT_EQ(pc::append_file(at("null.mac").c_str(), "line", 4), 0);
  EXPECT_TRUE(fs::is_symlink(at("full.mac")));
  EXPECT_TRUE(fs::is_symlink(at("null.mac")));
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "save");
    const pid_t child = fork();
    if (child == 0) {
      alarm(5);
      const int result = append ? pc::append_file(at("pipe.prn").c_str(), "line", 4) : save(at("pipe.prn"), "line");
      _exit(result == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(entries(), 3u);
}

// A file nobody may write keeps its bytes whoever saves, the superuser too (the
// tests may run as root, for whom the permission bits alone refuse nothing).
TEST_F(FileSave, AFileMarkedReadOnlyIsRefusedBySaveAndAppend) {
  write(at("kept.mac"), "recorded keys");
  ASSERT_EQ(chmod(at("kept.mac").c_str(), 0444), 0);
  errno = 0;
  EXPECT_EQ(save(at("kept.mac"), "new"), -1);
  EXPECT_EQ(errno, EACCES);
  errno = 0;
  EXPECT_EQ(pc::append_file(at("kept.mac").c_str(), "more", 4), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(read(at("kept.mac")), "recorded keys");
  EXPECT_EQ(entries(), 1u);
  // A write bit for anyone lets the owner's save through as before.
  ASSERT_EQ(chmod(at("kept.mac").c_str(), 0644), 0);
  EXPECT_EQ(save(at("kept.mac"), "new"), 0);
  EXPECT_EQ(pc::append_file(at("kept.mac").c_str(), "er", 2), 0);
  EXPECT_EQ(read(at("kept.mac")), "newer");
}

}  // namespace
