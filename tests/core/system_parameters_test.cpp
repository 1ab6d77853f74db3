// The settings record: defaults within their forms' ranges, repair of unsafe
// values at load, short files, and the save.
#include "core/system_parameters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// mkdtemp overwrites the six X with the name it picks, so the pattern has to be a writable local
// array. The returned string holds a copy, made before the array goes out of scope.
std::string temp_dir() {
  char pattern[] = "/tmp/corvane-params-XXXXXX";
  return mkdtemp(pattern);
}

// Reads through stream buffer iterators, which skip no whitespace, so the binary image arrives
// byte for byte; the empty braces stand for the end iterator.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// n & (n - 1) clears the lowest set bit, so zero is left just for a single bit: 64 & 63 is 0, but
// 100 & 99 is 96. The test n > 0 comes first because 0 would pass the mask.
bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

TEST(SystemParameters, DefaultsLieInTheRangesTheirFormsAccept) {
  SystemParameters p = default_parameters();
  EXPECT_TRUE(power_of_two(p.current_nb_points));
  EXPECT_GE(p.current_nb_points, 8);
  EXPECT_LE(p.current_nb_points, 1024);
  EXPECT_TRUE(p.printer_type == 0 || p.printer_type == 1);
  EXPECT_TRUE(p.screen_mode == -3 || p.screen_mode == 6 || p.screen_mode == 16 || p.screen_mode == 18);
  EXPECT_TRUE(p.text_rows == -1 || p.text_rows == 25 || p.text_rows == 30 || p.text_rows == 60);
  EXPECT_GE(p.window_scheme, -1);
  EXPECT_LE(p.window_scheme, 16);
  EXPECT_NE(std::strchr("RIMPD", p.plot_scale), nullptr);
  EXPECT_NE(std::strchr("DLH", p.pattern1), nullptr);
  EXPECT_NE(std::strchr("DLH-", p.pattern2), nullptr);
  EXPECT_GE(p.first_point, 0);
  EXPECT_LT(p.first_point, p.last_point);
  EXPECT_LE(p.last_point, p.current_nb_points - 1);
  EXPECT_GE(p.signal_type, 0);
  EXPECT_LE(p.signal_type, 7);
  EXPECT_TRUE(p.noise_type == 1 || p.noise_type == 2);
  EXPECT_GE(p.window_type, 0);
  EXPECT_LE(p.window_type, 4);
  // The sum is bounded, not just the two parts: a delay of 0.6 and a duration of 0.6 would each
  // pass alone and together run past the end.
  EXPECT_LE(double(p.signal_delay) + double(p.signal_duration), 1.0);
  EXPECT_LE(double(p.noise_delay) + double(p.noise_duration), 1.0);
  EXPECT_GE(double(p.decay_time_constant), 0.001);
  EXPECT_GE(double(p.sawtooth_frequency), 1.0);
  EXPECT_GE(double(p.adc_bits), 0.0);
  EXPECT_LE(double(p.adc_bits), 19.0);
  EXPECT_GE(p.class_count, 10);
  EXPECT_LE(p.class_count, p.current_nb_points);
  EXPECT_LT(double(p.class_lower), double(p.class_upper));
  EXPECT_GE(double(p.baud_rate), 110.0);
  EXPECT_LE(double(p.baud_rate), 19200.0);
  EXPECT_GE(double(p.wait_ticks), 1.0);
  EXPECT_LE(double(p.wait_ticks), 36.0);
  EXPECT_GE(p.signal_source, 1);
  EXPECT_LE(p.signal_source, 11);
  for (uint8_t b : p.reserved) EXPECT_EQ(b, 0);
  // The colour set: dark blue background, light yellow axes, light green first curve.
  EXPECT_EQ(uint32_t(p.plot.palette[0]), 0x2A0000u);
  // Blue is the high byte of the three, green the middle, red the low one, with 0x3F as full
  // strength: 0x153F3F is full red and green with some blue.
  EXPECT_EQ(uint32_t(p.plot.palette[1]), 0x153F3Fu);
  EXPECT_EQ(uint32_t(p.plot.palette[2]), 0x153F15u);
  EXPECT_EQ(uint32_t(p.plot.palette[15]), 0x3F3F3Fu);
}

// The installed help directory goes into the 20-byte help path only whole:
// a longer one leaves the path as it was, never cut to a wrong directory.
TEST(SystemParameters, TheHelpPathTakesADirectoryOnlyWhenItFits) {
  struct Case {
    const char* prefix;
    bool fits;
  } cases[] = {{"/usr/share/corvane/", true},     // 19 characters: the Debian package's
               {"", true},
               {"/usr/local/share/corvane/", false},
               {"/opt/share/corvane/x", false}};  // 20: no room for the terminator
  for (const Case& c : cases) {
    SystemParameters p = default_parameters();
    // A known old value tells an untouched path from a cut one, and makes the empty prefix prove
    // that it really clears the field.
    std::strcpy(p.help_path, "old/");
    EXPECT_EQ(set_help_path(p, c.prefix), c.fits) << c.prefix;
    EXPECT_STREQ(p.help_path, c.fits ? c.prefix : "old/") << c.prefix;
    EXPECT_EQ(p.help_path[sizeof p.help_path - 1], '\0');
  }
}

TEST(SystemParameters, UnsafeValuesAreBroughtIntoRange) {
  // Counts between the limits go down to the next lower power of two, not to the nearest: 1023
  // gives 512. Outside them they are clamped to 8 or 1024.
  struct Case { int16_t points, expected; } cases[] = {
      {0, 8}, {-5, 8}, {7, 8}, {8, 8}, {100, 64}, {512, 512}, {1023, 512}, {1024, 1024}, {2048, 1024},
  };
  for (const auto& c : cases) {
    SystemParameters p = default_parameters();
    p.current_nb_points = c.points;
    sanitize_parameters(p);
    EXPECT_EQ(p.current_nb_points, c.expected) << c.points;
  }
  SystemParameters p = default_parameters();
  p.first_point = -4;
  p.last_point = 5000;
  p.class_count = 3;
  // Fills the whole field and leaves no terminator; the repair has to give up the last byte for
  // one, hence the length of 19 below.
  std::memset(p.data_path, 'x', sizeof p.data_path);
  sanitize_parameters(p);
  EXPECT_EQ(p.first_point, 0);
  // The bound is the largest memory, 1024 points, not the current count, which is still the
  // default 512 here. The class count below is capped at 1024 in the same way.
  EXPECT_EQ(p.last_point, 1023);
  EXPECT_EQ(p.class_count, 10);
  EXPECT_EQ(std::strlen(p.data_path), 19u);
  p.class_count = 4000;
  sanitize_parameters(p);
  EXPECT_EQ(p.class_count, 1024);
}

TEST(SystemParameters, AShortFileLoadsWhatItHolds) {
  std::string dir = temp_dir();
  std::string path = dir + "/SYSPAR.FFT";
  {
    // The inner scope closes the stream, so the bytes are on disk before the file is read.
    std::ofstream out(path, std::ios::binary);
    // Three 16-bit fields, low byte first: 0x00, 0x01 is 0x0100, or 256.
    const char bytes[] = {0x00, 0x01, 0x01, 0x00, 0x01, 0x00};  // 256 points, memory 1, IBM
    out.write(bytes, sizeof bytes);
  }
  SystemParameters p = default_parameters();
  ASSERT_TRUE(read_parameters_file(path.c_str(), p));
  EXPECT_EQ(p.current_nb_points, 256);
  EXPECT_EQ(p.active_memory, 1);
  EXPECT_EQ(p.printer_type, 1);
  EXPECT_EQ(p.signal_type, 0);  // beyond the file: the zero start value
  EXPECT_EQ(double(p.sin1_frequency), 0.0);
  EXPECT_FALSE(read_parameters_file((dir + "/missing").c_str(), p));
}

TEST(SystemParameters, OnlyARegularFileOrALinkToOneIsRead) {
  std::string dir = temp_dir();
  const std::string regular = dir + "/real.fft";
  { std::ofstream(regular, std::ios::binary) << std::string("\x00\x01", 2); }
  ASSERT_EQ(symlink(regular.c_str(), (dir + "/link").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/directory").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);  // an open would wait for a writer
  // Opening this one succeeds and its zeros never end, so a refusal has to come from the file's
  // type, not from a failed open or read.
  ASSERT_EQ(symlink("/dev/zero", (dir + "/device").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/directory").c_str(), (dir + "/link-to-directory").c_str()), 0);

  // One record serves all the refused names, so a partial load from any of them would still show
  // in the later checks.
  SystemParameters p = default_parameters();
  for (const char* name : {"directory", "fifo", "device", "link-to-directory"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(read_parameters_file((dir + "/" + name).c_str(), p));
    EXPECT_EQ(p.current_nb_points, 512);  // the record as it was
  }
  ASSERT_TRUE(read_parameters_file((dir + "/link").c_str(), p));
  EXPECT_EQ(p.current_nb_points, 256);
}

TEST(SystemParameters, SaveWritesTheExactImageAndReplacesAtomically) {
  std::string dir = temp_dir();
  std::string path = dir + "/SYSPAR.FFT";
  SystemParameters p = default_parameters();
  // The factor 7 is odd, so the 104 values stay distinct even after wrapping at 256 (i = 37 gives
  // 260, stored as 4); a shifted or lost byte shows.
  for (int i = 0; i < 104; ++i) p.reserved[i] = static_cast<uint8_t>(i * 7 + 1);
  p.sin1_frequency = 123.25;
  ASSERT_TRUE(write_parameters_file(path.c_str(), p));
  std::string bytes = read_all(path);
  ASSERT_EQ(bytes.size(), 746u);
  EXPECT_EQ(std::memcmp(bytes.data(), &p, 746), 0);
  double f;
  // Copied out rather than read through a double pointer, since offset 156 is no multiple of 8.
  // The fixed offsets here and below pin the file layout: reserved starts at 396, and its element
  // 10 holds 10 * 7 + 1 = 71.
  std::memcpy(&f, bytes.data() + 156, 8);
  EXPECT_EQ(f, 123.25);
  EXPECT_EQ(static_cast<uint8_t>(bytes[396 + 10]), 71);

  // A file that may not be written is refused and left whole (the cases of an
  // unprivileged user run on the program: e2e/saved_files_test.cpp).
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  if (access(path.c_str(), W_OK) != 0) {  // (root may write anyway)
    // Changes the record first, so that a write which went through would alter the file. Replacing
    // a file by rename needs permission on the directory alone, so the file's own mode has to be
    // respected separately.
    p.sin1_frequency = 1.0;
    EXPECT_FALSE(write_parameters_file(path.c_str(), p));
    EXPECT_EQ(read_all(path), bytes);
  }
  chmod(path.c_str(), 0644);
  EXPECT_FALSE(write_parameters_file((dir + "/no/such/dir/SYSPAR.FFT").c_str(), p));
}

}  // namespace
