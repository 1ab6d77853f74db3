// The base of the tests that run the program's code in-process: a scratch
// working directory (for "zqerror.log" and signal files), a headless PC on a key
// script with the whole program state fresh, and the screen dumps it wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/workbench.h"
#include "pc/pc.h"

class HeadlessTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/corvane-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(dir_);
  }

  // Starts the headless PC on a key script, in text mode, with fresh state.
  void start(const std::string& keys) {
    dumps.clear();
    pc::start_headless(keys.c_str(), collect_dump, &dumps);
    pc::set_video_mode(3);
    reset_workbench();
  }

  // Rows of one screen dump, the heading line dropped (UTF-8, trailing blanks cut).
  std::vector<std::string> dump_rows(size_t index) const {
    std::vector<std::string> rows;
    if (index >= dumps.size()) return rows;
    std::istringstream in(dumps[index]);
    std::string line;
    std::getline(in, line);  // "=== screen ..."
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
  }
  // One row (0-based) of a dump; "" past its end.
  std::string dump_row(size_t index, size_t row) const {
    auto rows = dump_rows(index);
    return row < rows.size() ? rows[row] : std::string();
  }
  bool dump_contains(size_t index, const std::string& text) const {
    return index < dumps.size() && dumps[index].find(text) != std::string::npos;
  }
  // The cursor row and column a dump's heading gives (counted from 1).
  std::pair<int, int> dump_cursor(size_t index) const {
    int row = -1, column = -1;
    if (index < dumps.size()) {
      const size_t at = dumps[index].find("cursor=");
      if (at != std::string::npos) std::sscanf(dumps[index].c_str() + at, "cursor=%d,%d", &row, &column);
    }
    return {row, column};
  }

  std::vector<std::string> dumps;
  std::filesystem::path dir_;  // the scratch working directory

 private:
  static void collect_dump(const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  }
  std::filesystem::path previous_dir_;
};
