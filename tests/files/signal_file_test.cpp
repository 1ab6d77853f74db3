// The two signal-file forms byte for byte against hand-written files, loading
// them back (also as DOS files with upper-case names and CR LF line ends), the
// refused and the truncated files, and a save that fails part-way.
#include "files/signal_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/ramp_files.h"
#include "files/workbench_fixture.h"

namespace {

// None of the ramp values equals 7.0, so a point that still holds it was not touched by the load.
constexpr double kOld = 7.0;  // what the memory held before a load

// Most tests load into memory 0 and save from memory 1, so a save cannot supply the values that a
// later load is checked for.
class SignalFile : public WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    start("");
    // m gives access to the memory itself: what is written through m.re and m.im is what later
    // calls of memory(0) show.
    SignalMemory m = memory(0);
    for (int i = 0; i < kMaxPoints; ++i) m.re[i] = m.im[i] = kOld;
  }
  // Exact comparison works because the ramp values are binary fractions that six decimals also
  // write without loss. Point 3 is the first one past the count and must still hold the old value,
  // which shows that the load stops at the count.
  void expect_ramp(char domain) {
    SignalMemory m = memory(0);
    EXPECT_EQ(m.descriptor.domain, domain);
    EXPECT_EQ(m.descriptor.nb_points, 3);
    EXPECT_STREQ(m.descriptor.description, "Ramp");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(m.re[i], kRampRe[i]) << i;
      EXPECT_EQ(m.im[i], kRampIm[i]) << i;
    }
    EXPECT_EQ(m.re[3], kOld);
  }
};

// The domain is the first letter of the file and the form the second, so the two cases begin with
// TB and FA.
struct FormCase {
  SignalFormat format;
  char domain;
  const std::string* file;
};
const FormCase kForms[] = {
    {SignalFormat::binary, 'T', &kBinaryRamp},
    {SignalFormat::ascii, 'F', &kAsciiRamp},
};

TEST_F(SignalFile, SavesBothFormsByteForByteAndLoadsThemBack) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.domain);
    fill(1, kRampRe, kRampIm, c.domain, "Ramp");
    memory(1).re[3] = 99.0;  // beyond the count: never written
    SignalMemory source = memory(1);
    ASSERT_EQ(write_signal_file("RAMP.ffd", c.format, source.descriptor, source.re, source.im), 0);
    EXPECT_EQ(read_file("RAMP.ffd"), *c.file);

    // The load starts from the hand-written bytes, not from the file just saved, so an error
    // shared by writer and reader cannot cancel out.
    write_file("HAND.ffd", *c.file);
    ASSERT_EQ(read_signal_file("HAND.ffd", memory(0)), kSignalLoaded);
    expect_ramp(c.domain);
  }
}

// The search returns the name as it stands on disk, or an empty string when nothing matches. The
// last step keeps two names that differ in case alone, so the test needs a file system that tells
// them apart.
TEST_F(SignalFile, DosFilesWithUpperCaseNamesAreFoundAndLoaded) {
  write_file("SIG001.FFD", kDosAsciiRamp);
  write_file("BIN002.FfD", kBinaryRamp);
  EXPECT_EQ(find_file_case_blind("sig001.ffd"), "SIG001.FFD");
  ASSERT_EQ(read_signal_file(find_file_case_blind("SIG001.ffd").c_str(), memory(0)), kSignalLoaded);
  expect_ramp('F');
  EXPECT_EQ(find_file_case_blind("bin002.ffd"), "BIN002.FfD");
  EXPECT_EQ(find_file_case_blind("bin003.ffd"), "");

  // An exact name wins over a case variant.
  write_file("bin002.ffd", kAsciiRamp);
  EXPECT_EQ(find_file_case_blind("bin002.ffd"), "bin002.ffd");
  std::filesystem::create_directory("sub");
  write_file("sub/DEEP.FFD", kBinaryRamp);
  EXPECT_EQ(find_file_case_blind("sub/deep.ffd"), "sub/DEEP.FFD");
}

TEST_F(SignalFile, FilesWithImpossibleCountsOrCutHeadersLeaveTheMemoryAsItWas) {
  // Binary counts are signed 16-bit numbers with the low byte first: 88 13 is 0x1388, or 5000, and
  // FD FF is -3. The helper bytes() keeps the zero bytes, at which a string built from a plain
  // literal would end. The long lines go past 4096 bytes with their line feed: 2 + 4094 + 1 is
  // 4097 in the first of them.
  const std::string refused[] = {
      bytes("TBbig\n\x88\x13\x00\x00\x00\x00\x00\x00\xF0\x3F"),  // count 5000
      bytes("TBneg\n\xFD\xFF\x00\x00\x00\x00\x00\x00\xF0\x3F"),  // count -3
      "TA\n5000\nbig\n+1.0e+00,+0.0e+00\n",
      "TA\n-3\nneg\n+1.0e+00,+0.0e+00\n",
      "TA\nmany\nword\n",
      "",
      "T",
      "TBno line feed",
      bytes("TBshort\n\x03"),
      "TA",
      // Header lines longer than 4 KiB with their line feed: no signal file.
      "TB" + std::string(4094, 'd') + bytes("\n\x01\x00\x00\x00\x00\x00\x00\x00\xF0\x3F"),
      "TA" + std::string(4095, ' ') + "\n1\nd\n+1.0e+00,+0.0e+00\n",
      "TA\n" + std::string(4095, ' ') + "1\nd\n+1.0e+00,+0.0e+00\n",
      "TA\n1\n" + std::string(4096, 'd') + "\n+1.0e+00,+0.0e+00\n",
  };
  fill(0, {1.5, 2.5}, {0.5}, 'T', "Kept");
  std::strcpy(memory(0).descriptor.file_name, "KEPT");
  // The image includes the descriptor, so a refused file may not change the name, count or
  // description either.
  const std::string before = memory_image(0);
  for (const std::string& file : refused) {
    SCOPED_TRACE(file);
    write_file("BAD.ffd", file);
    EXPECT_EQ(read_signal_file("BAD.ffd", memory(0)), kSignalRefused);
    EXPECT_EQ(memory_image(0), before);
  }
  // A missing file has its own result, apart from a refused one, because the load dialog reports
  // them as errors 18 and 26.
  EXPECT_EQ(read_signal_file("MISSING.ffd", memory(0)), kSignalNotOpened);
}

TEST_F(SignalFile, LongDescriptionsAreCutAndUnknownFormLettersReadAsBinary) {
  // The longest header lines read: 4 KiB with the line feed.
  std::string long_line(4093, 'd');
  write_file("LONG.ffd", "TB" + long_line + bytes("\n\x01\x00\x00\x00\x00\x00\x00\x00\xF0\x3F"
                                                  "\x00\x00\x00\x00\x00\x00\xE0\x3F"));
  ASSERT_EQ(read_signal_file("LONG.ffd", memory(0)), kSignalLoaded);
  EXPECT_EQ(std::string(memory(0).descriptor.description), std::string(19, 'd'));
  EXPECT_EQ(memory(0).descriptor.nb_points, 1);
  EXPECT_EQ(memory(0).re[0], 1.0);
  EXPECT_EQ(memory(0).im[0], 0.5);

  write_file("LONGA.ffd", "FA\n1\n" + long_line + "dd\n+2.0e+00,-3.0e+00\n");
  ASSERT_EQ(read_signal_file("LONGA.ffd", memory(0)), kSignalLoaded);
  EXPECT_EQ(std::string(memory(0).descriptor.description), std::string(19, 'd'));
  EXPECT_EQ(memory(0).re[0], 2.0);
  EXPECT_EQ(memory(0).im[0], -3.0);

  std::string other = kBinaryRamp;
  other[1] = 'X';
  write_file("OTHER.ffd", other);
  ASSERT_EQ(read_signal_file("OTHER.ffd", memory(0)), kSignalLoaded);
  expect_ramp('T');
}

TEST_F(SignalFile, AHugeFileWithoutLineFeedsIsRefusedAfterItsFirstKilobytes) {
  // Sparse files of 2 GiB: read whole, they would fill the memory.
  for (const char* head : {"TB", "TA\n", "TA\n1\n"}) {
    SCOPED_TRACE(head);
    write_file("BIG.ffd", head);
    // The file grows by zero bytes, which hold no line feed. The cast is needed because 2 << 30
    // does not fit a 32-bit int.
    std::filesystem::resize_file("BIG.ffd", std::uintmax_t{2} << 30);
    EXPECT_EQ(read_signal_file("BIG.ffd", memory(0)), kSignalRefused);
  }
}

// The skipping must stop at the line feed: if it ran on after an empty description, the point line
// would be taken for the description. Blanks at the end of the text stay.
TEST_F(SignalFile, TheAsciiCountReadPassesTheBlanksThatBeginTheDescription) {
  struct Case {
    const char* line;
    const char* description;
  } cases[] = {
      {"   Lead", "Lead"}, {"\tTab in", "Tab in"}, {"Trail  ", "Trail  "},
      {"", ""},           {"  \t ", ""},          {" \r", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    write_file("DESC.ffd", std::string("TA\n1\n") + c.line + "\n+1.500000e+00,-2.000000e+00\n");
    ASSERT_EQ(read_signal_file("DESC.ffd", memory(0)), kSignalLoaded);
    EXPECT_STREQ(memory(0).descriptor.description, c.description);
    EXPECT_EQ(memory(0).descriptor.nb_points, 1);
    EXPECT_EQ(memory(0).re[0], 1.5);
    EXPECT_EQ(memory(0).im[0], -2.0);
  }
  // The binary form keeps the line as it stands.
  write_file("DESCB.ffd", bytes("TB  Lead\n\x00\x00"));
  ASSERT_EQ(read_signal_file("DESCB.ffd", memory(0)), kSignalLoaded);
  EXPECT_STREQ(memory(0).descriptor.description, "  Lead");
}

// The count comes from the header and stays 3 even when fewer points follow. Binary files hold all
// real parts before the imaginary ones, so a cut among the real parts leaves im untouched, while
// an ASCII line brings both parts of its point.
TEST_F(SignalFile, ShortFilesLoadWhatTheyHold) {
  // Binary cut after two real parts and three bytes of the third.
  write_file("CUT.ffd", kBinaryRamp.substr(0, 5 + 4 + 16 + 3));
  ASSERT_EQ(read_signal_file("CUT.ffd", memory(0)), kSignalLoaded);
  SignalMemory m = memory(0);
  EXPECT_EQ(m.descriptor.nb_points, 3);
  EXPECT_EQ(m.re[0], 1.0);
  EXPECT_EQ(m.re[1], -2.5);
  EXPECT_EQ(m.re[2], kOld);
  EXPECT_EQ(m.im[0], kOld);

  // ASCII cut after two point lines.
  size_t second_line_end = kAsciiRamp.find('\n', kAsciiRamp.find("-2.5")) + 1;
  write_file("CUTA.ffd", kAsciiRamp.substr(0, second_line_end));
  // The load before left -2.5 in re[1]; without this reset the check below could pass on the old
  // value.
  for (int i = 0; i < 3; ++i) m.re[i] = m.im[i] = kOld;
  ASSERT_EQ(read_signal_file("CUTA.ffd", memory(0)), kSignalLoaded);
  EXPECT_EQ(m.re[1], -2.5);
  EXPECT_EQ(m.im[1], 0.5);
  EXPECT_EQ(m.re[2], kOld);

  // Zero points: the 5 + d bytes of the header alone.
  write_file("EMPTY.ffd", bytes("-BRamp\n\x00\x00"));
  ASSERT_EQ(read_signal_file("EMPTY.ffd", memory(0)), kSignalLoaded);
  EXPECT_EQ(m.descriptor.nb_points, 0);
  EXPECT_EQ(m.descriptor.domain, '-');
  EXPECT_STREQ(m.descriptor.description, "Ramp");
}

TEST_F(SignalFile, AFullMemoryHasTheSizesOfBothForms) {
  fill(1, std::vector<double>(kMaxPoints, -1.0 / 3.0), std::vector<double>(kMaxPoints, 1e300),
       'T', "ten chars!");
  SignalMemory m = memory(1);
  ASSERT_EQ(write_signal_file("FULL.ffd", SignalFormat::binary, m.descriptor, m.re, m.im), 0);
  // 15 is the 5 fixed header bytes and ten characters of description; each point takes two doubles
  // of 8 bytes.
  EXPECT_EQ(std::filesystem::file_size("FULL.ffd"), 15u + 16u * kMaxPoints);
  ASSERT_EQ(write_signal_file("FULLA.ffd", SignalFormat::ascii, m.descriptor, m.re, m.im), 0);
  const std::string line = "-3.333333e-01,+1.000000e+300\n";
  // The header lines take 3, 5 and 11 bytes with their line feeds. Each point line has 29 here,
  // because 1e300 needs a third exponent digit.
  EXPECT_EQ(std::filesystem::file_size("FULLA.ffd"), 3u + 5u + 11u + line.size() * kMaxPoints);
  // Only the binary file is read back for equality, as six decimals cannot hold -1/3 exactly.
  ASSERT_EQ(read_signal_file("FULL.ffd", memory(0)), kSignalLoaded);
  EXPECT_EQ(memory(0).re[1023], -1.0 / 3.0);
  EXPECT_EQ(memory(0).im[1023], 1e300);
}

TEST_F(SignalFile, TheAsciiFormWritesAndReadsEveryValueAsPrintfAndScanfDo) {
  // The values include signed zeros, subnormals, infinities and rounding borders: 9.9999995e7
  // carries up to 1.000000e+08, while 9.99999949e7 stays at 9.999999e+07.
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 2.0 / 3.0, 9.9999995e7, 9.99999949e7,
                                1e-310, 5e-324, DBL_MAX, -DBL_MIN, 1e100, -1e-100, 123456789.0,
                                INFINITY, -INFINITY, NAN, 0.5e-6, 999999.5, 1.0000005, 1.0000015};
  // The 22 values above are filled up to 200 with scaled sines, with exponents from -30 to 29, the
  // same in each run.
  for (int i = 0; values.size() < 200; ++i) values.push_back(std::ldexp(std::sin(i * 1.7), i % 60 - 30));
  const int n = static_cast<int>(values.size());
  std::vector<double> mirrored(values.rbegin(), values.rend());
  fill(1, values, mirrored, 'T', "printf");
  SignalMemory m = memory(1);
  ASSERT_EQ(write_signal_file("ALL.ffd", SignalFormat::ascii, m.descriptor, m.re, m.im), 0);
  std::string want = "TA\n" + std::to_string(n) + "\nprintf\n";
  for (int i = 0; i < n; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%+le,%+le\n", values[i], mirrored[i]);
    want += line;
  }
  EXPECT_EQ(read_file("ALL.ffd"), want);

  // Read back: each point as scanf reads the same line, also with spaced lines.
  std::string spaced = "TA\n" + std::to_string(n) + "\nprintf\n";
  for (int i = 0; i < n; ++i) {
    char line[96];
    // Seventeen significant digits bring back any finite double exactly, so this file also tests
    // full precision, besides the extra blanks and the CR.
    std::snprintf(line, sizeof line, "  %.17g, %.17g \r\n", values[i], mirrored[i]);
    spaced += line;
  }
  for (const std::string* file : {&want, &spaced}) {
    write_file("BACK.ffd", *file);
    ASSERT_EQ(read_signal_file("BACK.ffd", memory(0)), kSignalLoaded);
    std::istringstream lines(file->substr(file->find("printf\n") + 7));
    std::string line;
    for (int i = 0; i < n && std::getline(lines, line); ++i) {
      double re = 0, im = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%le,%le", &re, &im), 2) << line;
      // Comparing bytes tells -0.0 from 0.0 and lets a NaN match itself, which == would not.
      EXPECT_EQ(std::memcmp(&memory(0).re[i], &re, sizeof re), 0) << line;
      EXPECT_EQ(std::memcmp(&memory(0).im[i], &im, sizeof im), 0) << line;
    }
  }
  // Numbers beyond the range of a double read as scanf reads them.
  write_file("RANGE.ffd", "TA\n2\n\n-1e999,+1e-999\n+2e400,-3e-400\n");
  ASSERT_EQ(read_signal_file("RANGE.ffd", memory(0)), kSignalLoaded);
  EXPECT_EQ(memory(0).re[0], -INFINITY);
  EXPECT_EQ(memory(0).im[0], 0.0);
  EXPECT_EQ(memory(0).re[1], INFINITY);
  // An equality check would take -0.0 for 0.0, so the sign is tested by itself.
  EXPECT_TRUE(std::signbit(memory(0).im[1]));
}

TEST_F(SignalFile, AFailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
  fill(1, std::vector<double>(kMaxPoints, 0.25), {}, 'T', "big");
  SignalMemory m = memory(1);
  write_file("OLD.ffd", kBinaryRamp);

  // The file size limit makes the writes fail part-way.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Just the soft limit is lowered; with the hard limit kept, the process may raise it again
  // afterwards.
  small.rlim_cur = 1000;
  // By default this signal ends the process. Ignored, it lets the write return an error that the
  // save can report.
  auto previous_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The results are kept and checked after the limit and the handler are restored, so a failing
  // check cannot leave the limit on for later tests.
  int binary = write_signal_file("OLD.ffd", SignalFormat::binary, m.descriptor, m.re, m.im);
  int ascii = write_signal_file("OLD.ffd", SignalFormat::ascii, m.descriptor, m.re, m.im);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(binary, -1);
  EXPECT_EQ(ascii, -1);
  EXPECT_EQ(read_file("OLD.ffd"), kBinaryRamp);
  int entries = 0;
  // Any entry besides OLD.ffd counts, so a partly written temporary file would show up here.
  for (auto& entry : std::filesystem::directory_iterator(".")) entries += entry.path() != "./OLD.ffd";
  EXPECT_EQ(entries, 0);

  EXPECT_EQ(write_signal_file("nodir/X.ffd", SignalFormat::binary, m.descriptor, m.re, m.im), -1);
  // One point more than a memory holds is refused before a file of that name appears.
  m.descriptor.nb_points = 1025;
  EXPECT_EQ(write_signal_file("X.ffd", SignalFormat::binary, m.descriptor, m.re, m.im), -1);
  EXPECT_FALSE(exists("X.ffd"));
}

}  // namespace
