// The README's shell blocks, run as a reader would run them: each fenced block
// whose language is sh (or bash, shell) runs under `set -eo pipefail` in a fresh
// directory that stands for the top of the tree (the tree's entries linked
// there, build/ the build under test), and must end with status 0. A block
// that cannot run there says so in its fence: "```sh no-test". Blocks fenced
// console, text or without a language are never run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

struct ShellBlock {
  int line;          // of its opening fence, 1-based
  std::string text;  // the lines between the fences
};

// The blocks to run: a fence is a run of three or more backquotes at the start
// of a line, followed by an info string without backquotes (a line of inline
// code is none) and closed by a run at least as long alone on its line; the
// info string's first word names the language, a word "no-test" opts out.
std::vector<ShellBlock> runnable_blocks(const std::string& markdown) {
  std::vector<ShellBlock> blocks;
  std::istringstream in(markdown);
  std::string line;
  int number = 0;
  size_t fence = 0;  // the opening run's length; 0 outside a block
  bool runnable = false;
  ShellBlock block;
  while (std::getline(in, line)) {
    ++number;
    const size_t run = line.find_first_not_of('`') == std::string::npos ? line.size() : line.find_first_not_of('`');
    if (fence > 0) {
      if (run >= fence && line.find_first_not_of("` \t") == std::string::npos) {
        if (runnable) blocks.push_back(block);
        fence = 0;
      } else if (runnable) {
        block.text += line + "\n";
      }
      continue;
    }
    if (run < 3 || line.find('`', run) != std::string::npos) continue;
    fence = run;
    std::istringstream info(line.substr(run));
    std::string language, word;
    info >> language;
    runnable = language == "sh" || language == "bash" || language == "shell";
    while (info >> word)
      if (word == "no-test") runnable = false;
    block = ShellBlock{number, ""};
  }
  return blocks;
}

TEST(ReadmeBlocks, TheFenceSaysWhichBlocksRun) {
  const std::string markdown =
      "text\n```sh\necho one\n```\n```sh no-test\n./run.sh\n```\n```console\n$ ls\n```\n```\nsrc/\n```\n"
      "```bash\necho two\necho three\n```\n```sh   no-test  \nsudo x\n```\n"
      "```` ```sh ```` is inline code, not a fence\n````sh\necho ```\n````\n";
  const std::vector<ShellBlock> blocks = runnable_blocks(markdown);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].line, 2);
  EXPECT_EQ(blocks[0].text, "echo one\n");
  EXPECT_EQ(blocks[1].line, 14);
  EXPECT_EQ(blocks[1].text, "echo two\necho three\n");
  EXPECT_EQ(blocks[2].line, 22);
  EXPECT_EQ(blocks[2].text, "echo ```\n");
}

// The names at the top of a directory.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// `to` made as `from`: folders as folders, files as links to them.
void mirror(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(from))) {
    std::filesystem::create_symlink(from, to);
    return;
  }
  std::filesystem::create_directory(to);
  for (const auto& e : std::filesystem::directory_iterator(from)) mirror(e.path(), to / e.path().filename());
}

// `to` holding the programs of the build `from` (src/corvane, tools/corvane-*,
// the example tasks), each a link to the built one. Never a link to the build
// itself: a block that ran CMake there would reconfigure the build under test.
void link_programs(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (const char* folder : {"src", "tools", "examples/tasks"}) {
    if (!std::filesystem::is_directory(from / folder)) continue;
    std::filesystem::create_directories(to / folder);
    for (const auto& e : std::filesystem::directory_iterator(from / folder))
      if (e.is_regular_file() && access(e.path().c_str(), X_OK) == 0)
        std::filesystem::create_symlink(e.path(), to / folder / e.path().filename());
  }
}

TEST(ReadmeBlocks, EveryShellBlockRunsInAFreshDirectory) {
  const std::string source = CORVANE_SOURCE_DIR;
  // The build under test holds the program as src/corvane.
  const std::string build = std::filesystem::path(CORVANE_BINARY).parent_path().parent_path().string();
  const std::vector<ShellBlock> blocks = runnable_blocks(read_file(source + "/README.md"));
  bool headless_example = false;
  for (const ShellBlock& b : blocks) headless_example |= b.text.find("printf 'm<dump>QY'") != std::string::npos;
  EXPECT_TRUE(headless_example) << "the headless example is a block that runs";

  const std::set<std::string> tree_before = entries(source);
  for (const ShellBlock& block : blocks) {
    SCOPED_TRACE("README.md line " + std::to_string(block.line));
    const std::string top = make_temp_dir();
    // The tree's top as a reader has it after ./run.sh: its folders made again
    // with their files linked (so that a script's "../build" is this one), and build/.
    for (const std::string& name : tree_before) {
      if (name.rfind("build", 0) == 0 || name == "run" || name == ".git") continue;
      mirror(source + "/" + name, top + "/" + name);
    }
    link_programs(build, top + "/build");
    // The block's script, and the temporary directories it makes (TMPDIR), apart.
    const std::string scratch = make_temp_dir();
    const std::string script = scratch + "/block.sh";
    std::filesystem::create_directory(scratch + "/tmp");
    write_file(script, block.text);
    const std::string out =
        run_command("cd " + top + " && env -u DISPLAY -u WAYLAND_DISPLAY -u CORVANE_DISPLAY -u CORVANE_KEYS TMPDIR=" +
                    scratch + "/tmp timeout 300 bash -e -o pipefail " + script + " </dev/null 2>&1; echo \"status $?\"");
    EXPECT_NE(out.find("status 0\n", out.size() > 9 ? out.size() - 9 : 0), std::string::npos)
        << block.text << "----\n" << out;
    std::filesystem::remove_all(top);
    std::filesystem::remove_all(scratch);
  }
  EXPECT_EQ(entries(source), tree_before) << "a block left files in the source tree";
}

}  // namespace
