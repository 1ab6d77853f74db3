// The fixture of the generator tests that run the dialogs in-process: a
// headless PC with a key script, fresh state, the screen dumps collected, the
// random source back at its start, and a scratch directory for "zqerror.log".
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/system_parameters.h"
#include "generate/random_source.h"
#include "pc/pc.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

// A settings member by value: the record is packed, so its members are never
// bound to references (as EXPECT_EQ would).
template <typename T>
T setting(T value) {
  return value;
}

class GeneratorDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/corvane-generate-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_dir_ = pattern;
    std::filesystem::current_path(scratch_dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(scratch_dir_);
  }

  void start(const char* keys) {
    dumps.clear();
    pc::start_headless(keys, collect_dump, &dumps);
    pc::set_video_mode(3);
    reset_memories();
    reset_session();
    w_reset();
    k_reset();
    f_reset();
    params = default_parameters();
    reset_random_source();
  }

  // One row (0-based) of a dump, trailing blanks cut; "" past its end.
  std::string dump_row(size_t dump, int row) const {
    if (dump >= dumps.size()) return "";
    std::istringstream in(dumps[dump]);
    std::string line;
    std::getline(in, line);  // the "=== screen" heading
    for (int r = 0; std::getline(in, line); ++r) {
      if (r == row) return line;
    }
    return "";
  }
  // The cursor row and column a dump's heading gives (counted from 1).
  std::pair<int, int> dump_cursor(size_t dump) const {
    int row = -1, column = -1;
    if (dump < dumps.size()) {
      const size_t at = dumps[dump].find("cursor=");
      if (at != std::string::npos) std::sscanf(dumps[dump].c_str() + at, "cursor=%d,%d", &row, &column);
    }
    return {row, column};
  }

  std::vector<std::string> dumps;

 private:
  static void collect_dump(const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  }
  std::filesystem::path previous_dir_, scratch_dir_;
};
