// The instrument simulator's command line: its --link never takes the place
// of a file that is not a link (a stale link of an earlier run is replaced,
// and removed at the end), and an option it does not know is named as such.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/run_program.h"

namespace {

// Runs the simulator with `options` until it has printed its device, then
// stops it; what it printed on standard output and standard error. A run that
// outlives its SIGTERM by 10 s (seen once under the leak checker, whose exit
// scan never ended) is killed, so the test fails on its output, never hangs.
std::string run_simulator(const std::string& options) {
  return run_command("timeout -k 10 -s TERM 1 " + std::string(CORVANE_PM97_BINARY) + " " + options +
                     " 2>&1; echo \"status $?\"");
}

bool is_link(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(SimulatorTool, LinkReplacesOnlyALinkAndGoesAtTheEnd) {
  const std::string dir = make_temp_dir();
  const std::string file = dir + "/pm97";
  write_file(file, "the user's own file");
  std::string out = run_simulator("--link " + file);
  EXPECT_NE(out.find("not a link"), std::string::npos) << out;
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
  EXPECT_EQ(read_file(file), "the user's own file");

  // A link left behind by an earlier run is taken over, then removed.
  unlink(file.c_str());
  ASSERT_EQ(symlink("/dev/null", file.c_str()), 0);
  out = run_simulator("--link " + file);
  EXPECT_NE(out.find("/dev/pts/"), std::string::npos) << out;
  EXPECT_FALSE(is_link(file)) << out;
}

TEST(SimulatorTool, AnUnknownOptionIsNamedAsSuch) {
  const std::string out = run_simulator("--sginal ramp --bogus");
  EXPECT_NE(out.find("unknown option --sginal"), std::string::npos) << out;
  EXPECT_NE(out.find("status 2"), std::string::npos) << out;
  const std::string last = run_simulator("--bogus");
  EXPECT_NE(last.find("unknown option --bogus"), std::string::npos) << last;
}

}  // namespace
