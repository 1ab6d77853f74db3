// User tasks: the "?" listing of the user-task directory, the task run on the
// four shared blocks with its changes taken back, and error 8 for a task that
// cannot be started.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/options.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "app/user_task_blocks.h"
#include "support/headless_test.h"

namespace {

// The tests use relative paths such as "tasks/" and "probe.log", so the prompt, the task and the
// checks all have to work from the same current directory.
class UserTaskTest : public HeadlessTest {
 protected:
  void make_tasks_dir() {
    std::filesystem::create_directory("tasks");
    // The link gives the probe program the name that typing "cxprobe" leads to:
    // params.user_task_path, then the typed name, then ".exe".
    std::filesystem::create_symlink(CORVANE_USER_TASK_PROBE, "tasks/cxprobe.exe");
  }
  static std::string read_file(const char* name) {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool shared_objects_left() {
    // On Linux a POSIX shared memory object shows up as a file in /dev/shm. The process id in the
    // prefix limits the check to blocks of this process.
    const std::string prefix = "/dev/shm/corvane-" + std::to_string(getpid()) + "-";
    for (const char* suffix : {"re", "im", "desc", "settings"})
      if (std::filesystem::exists(prefix + suffix)) return true;
    return false;
  }
};

TEST_F(UserTaskTest, QuestionMarkListsTheTasksAndStaysProposed) {
  std::filesystem::create_directory("tasks");
  // Two names fit the listing. The other two each miss one half of the pattern: "other.exe" has no
  // "cx" in front, "cxthree.txt" no ".exe" at the end.
  for (const char* name : {"cxone.exe", "cxtwo.exe", "other.exe", "cxthree.txt"})
    std::ofstream("tasks/" + std::string(name)) << "x";
  // The first call takes a dump at the prompt, accepts "?" with Enter, takes a dump of the list
  // and leaves it with x. The rest of the script serves the second call, so dump 2 is its prompt.
  start("<dump><Enter><dump>x<dump><Esc>x");
  std::strcpy(params.user_task_path, "tasks/");
  user_task();
  EXPECT_STREQ(session.user_task_name, "?");
  user_task();  // "?" is proposed again and Esc keeps it

  ASSERT_GE(dumps.size(), 3u);
  EXPECT_TRUE(dump_contains(0, "User task filename [ ? for a list ]  ?"));
  EXPECT_TRUE(dump_contains(1, " Available user tasks "));
  EXPECT_TRUE(dump_contains(1, " Strike any key to continue .... "));
  // Directory order is not specified by the file system, yet the names must appear side by side in
  // this order.
  EXPECT_TRUE(dump_contains(1, "cxone.exe     cxtwo.exe"));
  EXPECT_FALSE(dump_contains(1, "other.exe"));
  EXPECT_FALSE(dump_contains(1, "cxthree"));
  EXPECT_TRUE(dump_contains(2, "User task filename [ ? for a list ]  ?"));
}

TEST_F(UserTaskTest, AnEmptyTaskDirectoryListsNone) {
  std::filesystem::create_directory("tasks");
  start("<Enter><dump>x");
  std::strcpy(params.user_task_path, "tasks/");
  user_task();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_NE(dump_row(0, 1).find("None"), std::string::npos) << dump_row(0, 1);
}

TEST_F(UserTaskTest, TheTaskChangesTheSharedBlocksAndTheWorkbenchSeesIt) {
  make_tasks_dir();
  // Typed once; the second run is proposed the same name and started with Enter.
  start("cxprobe<Enter><dump><Enter>");
  std::strcpy(params.user_task_path, "tasks/");
  // The start values make each change by the probe visible: 2.0 + 1.5 gives 3.5, 0.75 changes
  // sign, and 1.0 is replaced by 42.0.
  memory(0).re[3] = 2.0;
  memory(1).re[2] = 0.75;
  memory(1).im[7] = 1.0;
  memory(1).descriptor.domain = 'T';
  memory(1).descriptor.nb_points = 16;
  params.printer_type = 0;

  user_task();
  EXPECT_STREQ(session.user_task_name, "cxprobe");
  EXPECT_EQ(memory(0).re[3], 3.5);
  EXPECT_EQ(memory(1).re[2], -0.75);
  EXPECT_EQ(memory(1).im[7], 42.0);
  EXPECT_EQ(memory(1).descriptor.domain, 'F');
  EXPECT_STREQ(memory(1).descriptor.description, "from task");
  // The probe writes the domain at byte 29 of this descriptor but leaves the count at byte 30
  // alone, so 16 must survive the round trip.
  EXPECT_EQ(int{memory(1).descriptor.nb_points}, 16);
  EXPECT_EQ(int{params.printer_type}, 1);
  EXPECT_FALSE(shared_objects_left());

  user_task();
  EXPECT_TRUE(dump_contains(0, "User task filename [ ? for a list ]  cxprobe"));
  // The second run starts from the results of the first: 3.5 + 1.5 gives 5.0, and -0.75 is negated
  // back to 0.75.
  EXPECT_EQ(memory(0).re[3], 5.0);
  EXPECT_EQ(memory(1).re[2], 0.75);

  // The task got its own path first, then the four block names.
  const std::string pid = std::to_string(getpid());
  const std::string line = "tasks/cxprobe.exe /corvane-" + pid + "-re /corvane-" + pid + "-im /corvane-" +
                           pid + "-desc /corvane-" + pid + "-settings\n";
  // The probe appends one line per run. Two equal lines show that the block names depend on the
  // process id and not on the run.
  EXPECT_EQ(read_file("probe.log"), line + line);
  EXPECT_FALSE(std::filesystem::exists("zqerror.log"));
}

TEST_F(UserTaskTest, CountsATaskWroteOutOfRangeAreBroughtBack) {
  make_tasks_dir();
  // Only the existence of this file matters to the probe, not its content.
  std::ofstream("probe.wild") << "x";
  start("cxprobe<Enter>");
  std::strcpy(params.user_task_path, "tasks/");
  user_task();
  // The probe wrote 5000 here and 3000 below; both must come back as 1024, the number of points
  // one memory holds.
  EXPECT_EQ(int{memory(0).descriptor.nb_points}, 1024);
  EXPECT_EQ(int{params.current_nb_points}, 1024);
  // The probe fills all 20 description bytes with 'x'. A length of 19 means the last byte has
  // become the terminator.
  EXPECT_EQ(std::strlen(memory(0).descriptor.description), 19u);
}

TEST_F(UserTaskTest, ATaskThatCannotStartReportsError8) {
  make_tasks_dir();
  // The directory exists but holds no "cxnone.exe", so the start itself fails. The final A
  // acknowledges the error box.
  start("cxnone<Enter><dump>A");
  std::strcpy(params.user_task_path, "tasks/");
  memory(0).re[0] = 1.25;
  user_task();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_TRUE(dump_contains(0, "System error as occured."));
  EXPECT_TRUE(dump_contains(0, "No such file or directory"));
  const std::string log = read_file("zqerror.log");
  EXPECT_NE(log.find("ERROR  #008"), std::string::npos);
  EXPECT_EQ(memory(0).re[0], 1.25);
  // The blocks must also be removed when no task ever ran on them.
  EXPECT_FALSE(shared_objects_left());
}

TEST_F(UserTaskTest, AtStartTheObjectsOfDeadWorkbenchesGoAndThoseOfLivingOnesStay) {
  // A process id that no longer runs: a child that has ended and been waited for.
  const pid_t dead = fork();
  // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited from
  // the test program.
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // Until it is waited for, an ended child remains as a zombie and its process id still counts as
  // existing.
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string shm = "/dev/shm/";
  const std::string dead_objects[] = {"corvane-" + std::to_string(dead) + "-re",
                                      "corvane-" + std::to_string(dead) + "-settings"};
  const std::string kept_objects[] = {
      "corvane-" + std::to_string(getpid()) + "-test",   // this process
      "corvane-" + std::to_string(getppid()) + "-re",    // a living one
      "corvane-1-desc",                                   // init: alive, not ours to signal
      "corvane-x" + std::to_string(dead) + "-re",         // not a workbench's name
      "corvane-" + std::to_string(dead) + "re",
  };
  for (const auto& name : dead_objects) std::ofstream(shm + name) << "x";
  for (const auto& name : kept_objects) std::ofstream(shm + name) << "x";

  // /dev/shm is shared by the whole system, so leftovers of other runs may raise the count above
  // the two made here.
  EXPECT_GE(remove_stale_task_blocks(), 2);
  for (const auto& name : dead_objects) EXPECT_FALSE(std::filesystem::exists(shm + name)) << name;
  for (const auto& name : kept_objects) {
    EXPECT_TRUE(std::filesystem::exists(shm + name)) << name;
    std::filesystem::remove(shm + name);
  }
}

}  // namespace
