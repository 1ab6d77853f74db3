// End to end: the workbench ended by SIGTERM or SIGHUP while a user task runs,
// headless and in a real terminal, ends the task and leaves no shared memory
// object behind; SIGINT is ignored while the task runs. A task and what it
// starts form a process group of their own, the terminal's foreground group
// while it runs; nothing the task started outlives it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

// A task that writes its own and its parent's (the workbench's) process id and
// runs until it is ended; with a file "stubborn" beside it, it ignores SIGTERM.
const char kTask[] =
    "#!/bin/sh\n"
    "[ -f stubborn ] && trap '' TERM\n"
    "echo $PPID > workbench.pid\n"
    "echo $$ > task.pid.new && mv task.pid.new task.pid\n"
    "[ -f stubborn ] || exec sleep 600\n"
    "while :; do sleep 0.1; done\n";

// A task that starts a child of its own (which, with a file "stubborn", ignores
// SIGTERM, and with a file "escapes" leaves the task's group and session) and
// writes the child's process id, then its own process group and the terminal's
// foreground group; with a file "waits" it runs until it is ended, else it ends
// at once and leaves the child behind.
const char kFamilyTask[] =
    "#!/bin/sh\n"
    "leave=; [ -f escapes ] && leave=setsid\n"
    "$leave sh -c '[ -f stubborn ] && trap \"\" TERM; echo $$ > kid.pid.new && mv kid.pid.new kid.pid;"
    " while :; do sleep 0.1; done' &\n"
    "while [ ! -f kid.pid ]; do sleep 0.01; done\n"
    "read -r stat < /proc/$$/stat; set -- $stat; echo \"$5 $8\" > task.groups\n"
    "echo $PPID > workbench.pid\n"
    "echo $$ > task.pid.new && mv task.pid.new task.pid\n"
    "[ -f waits ] && exec sleep 600\n"
    "exit 0\n";

// The process group and the terminal's foreground group of a process.
std::pair<long, long> groups_of(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  long group = -1, foreground = -1;
  const size_t after_name = stat.rfind(')');
  if (after_name != std::string::npos)
    std::sscanf(stat.c_str() + after_name + 1, " %*c %*d %ld %*d %*d %ld", &group, &foreground);
  return {group, foreground};
}

bool objects_left(pid_t workbench) {
  const std::string prefix = "/dev/shm/corvane-" + std::to_string(workbench) + "-";
  for (const char* block : {"re", "im", "desc", "settings"})
    if (std::filesystem::exists(prefix + block)) return true;
  return false;
}

bool process_gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

class TaskSignals : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
    write_file(dir_ + "/cxwait.exe", kTask);
    write_file(dir_ + "/cxfamily.exe", kFamilyTask);
    for (const char* task : {"/cxwait.exe", "/cxfamily.exe"})
      std::filesystem::permissions(dir_ + task, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    if (task_ > 0) kill(task_, SIGKILL);
    if (kid_ > 0) kill(kid_, SIGKILL);
    std::filesystem::remove_all(dir_);
  }

  // Starts the workbench headless on a key script, in the scratch directory.
  pid_t start_headless(const std::string& keys) {
    write_file(dir_ + "/keys.txt", keys);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("CORVANE_DISPLAY", "headless", 1);
      setenv("CORVANE_KEYS", "keys.txt", 1);
      if (!std::freopen("stdout.txt", "w", stdout)) _exit(126);
      execl(CORVANE_BINARY, CORVANE_BINARY, "-l", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  // Waits until the task has started; its process id.
  pid_t wait_for_task() {
    const std::string file = dir_ + "/task.pid";
    TmuxPane::wait_for([&] { return std::filesystem::exists(file); });
    task_ = std::atoi(read_file(file).c_str());
    return task_;
  }
  pid_t workbench_of_task() { return std::atoi(read_file(dir_ + "/workbench.pid").c_str()); }
  pid_t kid_of_task() {
    kid_ = std::atoi(read_file(dir_ + "/kid.pid").c_str());
    return kid_;
  }
  // The task's process group and the terminal's foreground group as it saw them.
  std::pair<long, long> task_groups() {
    long group = -1, foreground = -1;
    std::sscanf(read_file(dir_ + "/task.groups").c_str(), "%ld %ld", &group, &foreground);
    return {group, foreground};
  }
  // A child left by a failed case is ended, so that no test leaves one running.
  void start_over() {
    if (kid_ > 0) kill(kid_, SIGKILL);
    kid_ = 0;
    for (const char* file : {"/task.pid", "/kid.pid", "/task.groups", "/stubborn", "/escapes", "/waits"})
      std::filesystem::remove(dir_ + file);
  }

  std::string dir_;
  pid_t task_ = 0;
  pid_t kid_ = 0;
};

TEST_F(TaskSignals, TerminationDuringATaskEndsTheTaskAndRemovesItsObjects) {
  struct Case {
    int signal_number;
    bool stubborn;  // the task ignores SIGTERM: it is killed after its grace time
  };
  for (const Case c : {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGTERM, true}}) {
    SCOPED_TRACE(std::to_string(c.signal_number) + (c.stubborn ? " stubborn" : ""));
    std::filesystem::remove(dir_ + "/task.pid");
    if (c.stubborn) write_file(dir_ + "/stubborn", "");
    const pid_t workbench = start_headless("Ucxwait<Enter>QY");
    ASSERT_GT(workbench, 0);
    const pid_t task = wait_for_task();
    ASSERT_GT(task, 0);
    EXPECT_EQ(workbench_of_task(), workbench);
    EXPECT_TRUE(objects_left(workbench));

    ASSERT_EQ(kill(workbench, c.signal_number), 0);
    int status = 0;
    ASSERT_EQ(waitpid(workbench, &status, 0), workbench);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status;
    EXPECT_FALSE(objects_left(workbench));
    EXPECT_TRUE(process_gone(task));
    task_ = 0;
  }
}

// The task is its own process group; when it ends, or the workbench is ended,
// what it started is ended too, a child that ignores SIGTERM by SIGKILL, and
// one that left the group for a session of its own as well.
TEST_F(TaskSignals, NothingTheTaskStartedOutlivesIt) {
  struct Case {
    int signal_number;  // 0: the task ends by itself
    bool stubborn;
    bool escapes;
  };
  for (const Case c : {Case{0, false, false}, Case{0, true, false}, Case{SIGTERM, false, false},
                       Case{SIGHUP, true, false}, Case{0, true, true}, Case{SIGTERM, true, true}}) {
    SCOPED_TRACE(std::to_string(c.signal_number) + (c.stubborn ? " stubborn" : "") + (c.escapes ? " escapes" : ""));
    start_over();
    if (c.stubborn) write_file(dir_ + "/stubborn", "");
    if (c.escapes) write_file(dir_ + "/escapes", "");
    if (c.signal_number != 0) write_file(dir_ + "/waits", "");
    const pid_t workbench = start_headless("Ucxfamily<Enter>QY");
    ASSERT_GT(workbench, 0);
    const pid_t task = wait_for_task();
    ASSERT_GT(task, 0);
    const pid_t kid = kid_of_task();
    ASSERT_GT(kid, 0);
    EXPECT_EQ(task_groups().first, task);
    EXPECT_NE(task_groups().first, groups_of(workbench).first);

    if (c.signal_number != 0) {
      ASSERT_EQ(kill(workbench, c.signal_number), 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(workbench, &status, 0), workbench);
    if (c.signal_number != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // The workbench reaped the orphaned child before it went on.
    EXPECT_TRUE(process_gone(kid));
    EXPECT_TRUE(process_gone(task));
    EXPECT_FALSE(objects_left(workbench));
    task_ = 0;
  }
}

TEST_F(TaskSignals, InterruptIsIgnoredWhileTheTaskRuns) {
  const pid_t workbench = start_headless("Ucxwait<Enter>QY");
  const pid_t task = wait_for_task();
  ASSERT_GT(task, 0);
  // An ignored signal is dropped when sent: the task ending next is what the
  // workbench sees, and it goes on to the exit question.
  ASSERT_EQ(kill(workbench, SIGINT), 0);
  ASSERT_EQ(kill(task, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(workbench, &status, 0), workbench);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(objects_left(workbench));
  EXPECT_NE(read_file(dir_ + "/stdout.txt").find("You quit now ZQ. Bye !"), std::string::npos);
  task_ = 0;
}

TEST_F(TaskSignals, InTheTerminalTheTaskEndsAndTheTerminalIsGivenBack) {
  if (!!TmuxPane::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    std::filesystem::remove(dir_ + "/task.pid");
    TmuxPane pane;
    pane.start("cd " + dir_ + " && CORVANE_DISPLAY=terminal " + CORVANE_BINARY +
               " -l; echo \"status $?\"; stty -a; exec sleep 600");
    ASSERT_TRUE(pane.wait_for_history_text("Select main menu :")) << pane.capture();
    pane.send_keys("U");
    ASSERT_TRUE(pane.wait_for_history_text("User task filename")) << pane.capture();
    pane.send_keys("-l " + shell_quoted("cxwait"));
    pane.send_keys("Enter");
    const pid_t task = wait_for_task();
    ASSERT_GT(task, 0) << pane.capture();
    const pid_t workbench = workbench_of_task();
    EXPECT_TRUE(objects_left(workbench));

    ASSERT_EQ(kill(workbench, signal_number), 0);
    ASSERT_TRUE(pane.wait_for_history_text("status " + std::to_string(128 + signal_number))) << pane.history();
    EXPECT_TRUE(pane.wait_for_history_text(" icanon ")) << pane.history();
    const std::string after = pane.history();
    EXPECT_NE(after.find(" echo "), std::string::npos) << after;
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_FALSE(objects_left(workbench));
    EXPECT_TRUE(TmuxPane::wait_for([&] { return process_gone(task); }));
    task_ = 0;
  }
}

// In a terminal the task's group has the terminal while it runs and the
// workbench's group takes it back after: the workbench reads its keys again.
TEST_F(TaskSignals, InTheTerminalTheTaskHasTheTerminalWhileItRuns) {
  if (!!TmuxPane::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.start("cd " + dir_ + " && CORVANE_DISPLAY=terminal " + CORVANE_BINARY + " -l; echo \"status $?\"; exec sleep 600");
  ASSERT_TRUE(pane.wait_for_history_text("Select main menu :")) << pane.capture();
  pane.send_keys("U");
  ASSERT_TRUE(pane.wait_for_history_text("User task filename")) << pane.capture();
  pane.send_keys("-l " + shell_quoted("cxfamily"));
  pane.send_keys("Enter");
  const pid_t task = wait_for_task();
  ASSERT_GT(task, 0) << pane.capture();
  const pid_t kid = kid_of_task();
  const pid_t workbench = workbench_of_task();
  EXPECT_EQ(task_groups(), std::make_pair(long{task}, long{task}));
  // Back in the main menu: the workbench's group has the terminal again.
  EXPECT_TRUE(TmuxPane::wait_for([&] { return process_gone(kid); }));
  ASSERT_TRUE(TmuxPane::wait_for([&] {
    const auto groups = groups_of(workbench);
    return groups.first > 0 && groups.second == groups.first;
  })) << read_file("/proc/" + std::to_string(workbench) + "/stat");
  pane.send_keys("-l " + shell_quoted("QY"));
  EXPECT_TRUE(pane.wait_for_history_text("status 0")) << pane.history();
  task_ = 0;
}

// The state letter of a process ('T' when stopped), '?' when it is gone.
char state_of(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t after_name = stat.rfind(')');
  return after_name == std::string::npos || after_name + 2 >= stat.size() ? '?' : stat[after_name + 2];
}

// Ctrl-Z in the task's terminal stops the task and the workbench with it, as
// one job of the shell; fg continues both, and the task has the terminal again.
TEST_F(TaskSignals, CtrlZStopsTheTaskWithTheWorkbenchAndFgGoesOn) {
  if (!!TmuxPane::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.start("cd " + dir_ + " && PS1='ready$ ' exec bash --norc --noprofile -i");
  ASSERT_TRUE(pane.wait_for_history_text("ready$")) << pane.capture();
  pane.send_keys("-l " + shell_quoted("CORVANE_DISPLAY=terminal " + std::string(CORVANE_BINARY) + " -l"));
  pane.send_keys("Enter");
  ASSERT_TRUE(pane.wait_for_history_text("Select main menu :")) << pane.capture();
  pane.send_keys("U");
  ASSERT_TRUE(pane.wait_for_history_text("User task filename")) << pane.capture();
  pane.send_keys("-l " + shell_quoted("cxwait"));
  pane.send_keys("Enter");
  const pid_t task = wait_for_task();
  ASSERT_GT(task, 0) << pane.capture();
  const pid_t workbench = workbench_of_task();

  pane.send_keys("C-z");
  EXPECT_TRUE(pane.wait_for_history_text("Stopped")) << pane.history();
  EXPECT_TRUE(TmuxPane::wait_for([&] { return state_of(task) == 'T' && state_of(workbench) == 'T'; }))
      << state_of(task) << state_of(workbench);
  pane.send_keys("-l fg");
  pane.send_keys("Enter");
  EXPECT_TRUE(TmuxPane::wait_for([&] { return state_of(task) != 'T' && state_of(workbench) != 'T'; }))
      << state_of(task) << state_of(workbench);
  EXPECT_TRUE(TmuxPane::wait_for([&] { return groups_of(task).second == task; }));

  // The task ended from its keyboard: Ctrl-C reaches its group alone.
  pane.send_keys("C-c");
  EXPECT_TRUE(TmuxPane::wait_for([&] { return process_gone(task); }));
  ASSERT_TRUE(pane.wait_for_text("Select main menu :")) << pane.capture();
  pane.send_keys("-l " + shell_quoted("QY"));
  EXPECT_TRUE(pane.wait_for_history_text("Bye !")) << pane.history();
  task_ = 0;
}

}  // namespace
