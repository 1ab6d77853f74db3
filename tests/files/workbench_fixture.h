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
#include "support/headless_test.h"
#include "files/label.h"
#include "pc/pc.h"
#include "stats/sigma_memory.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

class WorkbenchTest : public HeadlessTest {
 protected:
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

};
