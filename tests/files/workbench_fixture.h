// Fixture of the signal-file and statistics tests: a fresh scratch directory as
// the working directory (signal files, "zqerror.log"), a headless PC driven by a
// key script with its screen dumps collected, every piece of state reset, and
// small file and memory helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/system_parameters.h"
#include "core/workbench.h"
#include "files/label.h"
#include "pc/pc.h"
#include "stats/sigma_memory.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

class WorkbenchTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/corvane-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(dir_);
  }

  // Starts the headless PC on a key script and resets the whole program state;
  // signal files live in the scratch directory.
  void start(const std::string& keys) {
    dumps.clear();
    pc::start_headless(keys.c_str(), collect_dump, &dumps);
    pc::set_video_mode(3);
    reset_memories();
    reset_session();
    w_reset();
    k_reset();
    f_reset();
    params = default_parameters();
    params.data_path[0] = '\0';
    reset_label_buffer();
    reset_sigma_memory();
    k_set_safe_point(check_floating_point);
    std::feclearexcept(FE_ALL_EXCEPT);
  }

  // Rows of one screen dump, the heading line dropped (UTF-8, trailing blanks cut).
  std::vector<std::string> dump_rows(size_t index) const {
    std::vector<std::string> rows;
    if (index >= dumps.size()) return rows;
    std::istringstream in(dumps[index]);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
  }
  std::string dump_row(size_t index, size_t row) const {
    auto rows = dump_rows(index);
    return row < rows.size() ? rows[row] : std::string();
  }

  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static bool exists(const std::string& path) { return std::filesystem::exists(path); }
  static std::string error_log() { return read_file("zqerror.log"); }

  // Puts points, domain and description into a memory.
  static void fill(int index, const std::vector<double>& re, const std::vector<double>& im,
                   char domain, const char* description = "") {
    SignalMemory m = memory(index);
    for (size_t i = 0; i < re.size(); ++i) {
      m.re[i] = re[i];
      m.im[i] = i < im.size() ? im[i] : 0.0;
    }
    m.descriptor.domain = domain;
    m.descriptor.nb_points = static_cast<int16_t>(re.size());
    set_description(m.descriptor, description);
  }
  // The whole memory as bytes, to see that nothing at all changed.
  static std::string memory_image(int index) {
    SignalMemory m = memory(index);
    std::string image(reinterpret_cast<const char*>(m.re), sizeof(double) * kMaxPoints);
    image.append(reinterpret_cast<const char*>(m.im), sizeof(double) * kMaxPoints);
    image.append(reinterpret_cast<const char*>(&m.descriptor), sizeof(MemoryDescriptor));
    return image;
  }

  std::vector<std::string> dumps;
  std::filesystem::path dir_;

 private:
  static void collect_dump(const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  }
  std::filesystem::path previous_dir_;
};
