// The batch examples run as the README shows them: examples/fourier_batch.sh turns a
// directory of signal files into spectra with their moments (odd names, and a
// file that fails, included), examples/fourier_batch.txt, compiled, does the same
// job as a macro, and examples/plot.keys keeps the graph of a spectrum as a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/run_program.h"

namespace {

const std::string kExamples = std::string(CORVANE_SOURCE_DIR) + "/examples";

// A binary signal file of n points: a sine of k cycles and a small ramp.
std::string signal_file(int n, int k, const std::string& description) {
  std::string out = "TB" + description + "\n";
  out.push_back(static_cast<char>(n & 0xFF));
  out.push_back(static_cast<char>(n >> 8));
  for (int part = 0; part < 2; ++part) {
    for (int i = 0; i < n; ++i) {
      double v = part ? 0.0 : std::sin(2 * M_PI * k * i / n) + 0.001 * i;
      char b[8];
      std::memcpy(b, &v, 8);
      out.append(b, 8);
    }
  }
  return out;
}

std::string environment() {
  return std::string("CORVANE=") + CORVANE_BINARY + " CORVANE_SETUP=" + CORVANE_SETUP_BINARY + " ";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Examples, SpectraTurnsADirectoryIntoSpectraWithTheirMoments) {
  const std::string dir = make_temp_dir();
  std::filesystem::create_directory(dir + "/in");
  const char* names[] = {"S01.ffd", "S02.ffd", "UPPER.FFD", "a long name.ffd", "S03.ffd"};
  for (int i = 0; i < 5; ++i) write_file(dir + "/in/" + names[i], signal_file(64, i + 1, "Sine"));
  write_file(dir + "/in/BAD.ffd", signal_file(48, 1, "Not a power of 2"));  // the transform refuses it
  for (int i = 4; i < 30; ++i)  // enough files for more than one run
    write_file(dir + "/in/M" + std::to_string(i) + ".ffd", signal_file(32, i, "More"));

  const std::string status =
      run_command("cd '" + dir + "' && " + environment() + kExamples + "/fourier_batch.sh in out 2>err.txt; echo $?");
  EXPECT_EQ(status, "1\n");  // one file was not done
  EXPECT_EQ(read_file(dir + "/err.txt"), "fourier_batch.sh: some files were not done; see " + dir + "/out/errors.txt\n");
  EXPECT_EQ(read_file(dir + "/out/errors.txt"),
            "BAD.ffd: exit status 4\ncorvane: error #20\nError code #1 occured in fft() !\n");

  auto moments = lines_of(read_file(dir + "/out/moments.txt"));
  ASSERT_EQ(moments.size(), 1u + 5 + 26);
  EXPECT_EQ(moments[0], "# file mean average_deviation standard_deviation variance skewness kurtosis minimum maximum");
  // Sorted by name; each line the name and eight numbers as the moments screen shows them.
  EXPECT_EQ(moments[1].rfind("M10.ffd ", 0), 0u);
  EXPECT_EQ(moments.back().rfind("a long name.ffd ", 0), 0u);
  for (size_t i = 1; i < moments.size(); ++i) {
    std::istringstream fields(moments[i]);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    ASSERT_GE(words.size(), 9u) << moments[i];
    for (size_t w = words.size() - 8; w < words.size(); ++w)
      EXPECT_EQ(words[w].find('e'), words[w].size() - 4) << moments[i];
  }
  EXPECT_EQ(moments[moments.size() - 2].rfind("UPPER.FFD ", 0), 0u);
  // The inputs are left as they were (a save writes through a link, so the
  // runs must work on copies).
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(read_file(dir + "/in/" + names[i]), signal_file(64, i + 1, "Sine")) << names[i];
  EXPECT_EQ(read_file(dir + "/in/M4.ffd"), signal_file(32, 4, "More"));
  // The spectra, under the names of their inputs; the bad file has none.
  for (const char* name : {"S01.ffd", "S02.ffd", "UPPER.ffd", "a long name.ffd", "S03.ffd"}) {
    const std::string spectrum = read_file(dir + "/out/" + name);
    EXPECT_EQ(spectrum.substr(0, 7), "FBSine\n") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/BAD.ffd"));
  const std::string s01 = read_file(dir + "/out/S01.ffd");
  ASSERT_EQ(s01.size(), 5u + 4 + 16 * 64);
  // Its first bin is the mean of the input, 0.001 x 31.5 (the sine adds nothing);
  // the imaginary part of its second, -0.5 from the sine of one cycle and
  // 0.0005 cot(pi / 64) from the ramp.
  double bin[4];
  std::memcpy(&bin[0], s01.data() + 9, 16);
  std::memcpy(&bin[2], s01.data() + 9 + 8 * 64, 16);
  EXPECT_NEAR(bin[0], 0.0315, 1e-12);
  EXPECT_NEAR(bin[3], -0.5 + 0.0005 / std::tan(M_PI / 64), 1e-12);

  // The same job as a text macro: inputs at even numbers, spectra at odd ones.
  const std::string macro_dir = dir + "/macro";
  std::filesystem::create_directory(macro_dir);
  setup_work_dir(macro_dir);
  for (int i = 0; i < 3; ++i)
    std::filesystem::copy(dir + "/in/" + names[i], macro_dir + "/IN00" + std::to_string(2 * i) + ".ffd");
  run_command("sed 's/<loop 0 [0-9]*>/<loop 0 3>/' '" + kExamples + "/fourier_batch.txt' >'" + macro_dir + "/fourier_batch.txt'");
  ASSERT_EQ(run_command("cd '" + macro_dir + "' && " + CORVANE_MACRO_BINARY + " compile fourier_batch.txt zqauto.mac; echo $?"), "0\n");
  setenv("CORVANE_ON_ERROR", "exit", 1);
  ProgramRun run = run_program(macro_dir, "-x", "");
  unsetenv("CORVANE_ON_ERROR");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(read_file(macro_dir + "/OUT001.ffd"), read_file(dir + "/out/S01.ffd"));
  EXPECT_EQ(read_file(macro_dir + "/OUT003.ffd"), read_file(dir + "/out/S02.ffd"));
  EXPECT_EQ(read_file(macro_dir + "/OUT005.ffd"), read_file(dir + "/out/UPPER.ffd"));

  // The plot example draws a spectrum and keeps the graph as a PNG; the macro
  // must be gone first, or the run would play it before the script.
  std::filesystem::remove(macro_dir + "/zqauto.mac");
  std::filesystem::copy(macro_dir + "/OUT001.ffd", macro_dir + "/FOURIER.ffd");
  ProgramRun plot = run_program(macro_dir, "-x", read_file(kExamples + "/plot.keys"));
  EXPECT_EQ(plot.status, 0) << plot.errors;
  const std::string png = read_file(macro_dir + "/spectrum.png");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The IHDR's width: the graph at the raster's own size, 640 pixels across.
  EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 640);
}

}  // namespace
