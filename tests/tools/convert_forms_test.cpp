// The converter's forms: the CSV text and what it reads back, the .npy bytes and
// the arrays it takes, WAV through libsndfile, the .ffd files through the
// workbench's reader, and every refusal with nothing written.
#include "signal_forms.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

namespace {

// Sends signals through each file form and back, and checks that nothing is lost or wrongly
// accepted. The tests mostly take a signal from ramp or spell out a file's bytes, run the writer
// and the matching reader, and leave the point-by-point verdict to expect_same_points. The refusal
// tests check the returned false together with the start or the whole of the error text. The
// fixture moves the process into a fresh directory before a test body runs, so the bare file names
// used below land there.
Signal ramp(size_t n, char domain = 'F', const char* description = "Ramp") {
  Signal s;
  s.domain = domain;
  s.description = description;
  for (size_t i = 0; i < n; ++i) {
    s.re.push_back(0.1 * static_cast<double>(i) - 1.0 / 3.0);
    // The imaginary parts start at -1e-300 and are never zero, so a dropped or swapped channel
    // shows up. The real parts, such as -1/3 at index 0, have no exact binary value and need full
    // precision to survive as text.
    s.im.push_back(-1e-300 * static_cast<double>(i + 1));
  }
  return s;
}

// Same count and the same bits in every point (NaN compared as NaN).
void expect_same_points(const Signal& a, const Signal& b) {
  // A failed ASSERT leaves only this helper, not the calling test. The two size checks must come
  // first because the loop indexes both signals by the length of a.re.
  ASSERT_EQ(a.re.size(), b.re.size());
  ASSERT_EQ(a.im.size(), b.im.size());
  for (size_t i = 0; i < a.re.size(); ++i) {
    // NaN has many bit patterns and a text form keeps none of them, so being NaN is enough. Other
    // values are compared with memcmp, which tells -0.0 from 0.0 where == would not.
    if (std::isnan(a.re[i])) EXPECT_TRUE(std::isnan(b.re[i])) << i;
    else EXPECT_EQ(std::memcmp(&a.re[i], &b.re[i], sizeof(double)), 0) << i << ": " << a.re[i] << " " << b.re[i];
    if (std::isnan(a.im[i])) EXPECT_TRUE(std::isnan(b.im[i])) << i;
    else EXPECT_EQ(std::memcmp(&a.im[i], &b.im[i], sizeof(double)), 0) << i;
  }
}

class ConvertForms : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/corvane-convert-XXXXXX";
    dir_ = mkdtemp(pattern);
    // The working directory belongs to the whole process, so tests of this fixture cannot run in
    // parallel threads. When this assertion fails, googletest skips the test body.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Lists the current directory, subdirectories included, in no defined order; a caller that
  // compares the list has to sort it first.
  static std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename());
    return names;
  }
  std::string dir_;
};

TEST_F(ConvertForms, CsvHasItsHeaderAndSeventeenDigitsAndReadsBackToTheSameBits) {
  Signal s = ramp(3, 'F', "Dual sinus \xE4");  // the sigma: UTF-8 in the header
  // Points 1 and 2 take the values that text loses most easily: NaN, an infinity, negative zero
  // and the smallest denormal. Point 0 stays ordinary and shows the 17 digits that bring a double
  // back exactly.
  s.re[1] = std::numeric_limits<double>::quiet_NaN();
  s.im[1] = -std::numeric_limits<double>::infinity();
  s.re[2] = -0.0;
  s.im[2] = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(csv_text(s),
            "# Corvane signal, 3 points\n# domain: F\n# description: Dual sinus \xCE\xA3\n"
            "# index, real, imaginary\n"
            "0,-0.33333333333333331,-1e-300\n"
            "1,NaN,-Inf\n"
            "2,-0,4.9406564584124654e-324\n");
  Signal back;
  std::string error;
  ASSERT_TRUE(parse_csv(csv_text(s), "x.csv", &back, &error)) << error;
  EXPECT_EQ(back.domain, 'F');
  // The single byte E4 was written as the two bytes CE A3, so the reader has to map it back and
  // not keep the UTF-8.
  EXPECT_EQ(back.description, "Dual sinus \xE4");
  expect_same_points(s, back);
  // 1024 points is the largest count accepted. back still holds the three points read before, so
  // the size check also proves that parse_csv replaces its output and does not append to it.
  Signal many = ramp(1024);
  ASSERT_TRUE(parse_csv(csv_text(many), "x.csv", &back, &error)) << error;
  expect_same_points(many, back);
}

TEST_F(ConvertForms, CsvReadsColumnsAndSeparatorsOthersWrite) {
  // The number of columns decides their meaning: one is the real part, two are index and real
  // part, three are index, real and imaginary part. So "0 1.5" is point 0 with the value 1.5, not
  // a complex number. Empty text is a valid signal of no points.
  struct Case {
    const char* text;
    std::vector<double> re, im;
  } cases[] = {
      {"1.5\n-2\n", {1.5, -2}, {0, 0}},                                   // one column: real
      {"0 1.5\n1 -2\n", {1.5, -2}, {0, 0}},                               // numpy.savetxt's blanks
      {"0, 1.5, 2.5\n  1 ,-2,+3  \r\n\n", {1.5, -2}, {2.5, 3}},          // blanks and CR around
      {"% Octave comment\n# other\n0,1e3,nan\n", {1000}, {std::nan("")}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    Signal expected;
    expected.re = c.re;
    expected.im = c.im;
    Signal back;
    std::string error;
    ASSERT_TRUE(parse_csv(c.text, "x.csv", &back, &error)) << c.text << error;
    EXPECT_EQ(back.domain, 'T') << c.text;  // no header: a time signal
    expect_same_points(expected, back);
  }
}

TEST_F(ConvertForms, CsvThatCannotBeAMemoryIsRefusedWithItsLine) {
  std::string too_long;
  // Indices 0 to 1024 make 1025 rows, one more than fits.
  for (int i = 0; i < 1025; ++i) too_long += std::to_string(i) + ",1,0\n";
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"0,1,0\n1,1,0,5\n", "x.csv, line 2: more than two channels"},
      {"# h\n0,1,0\nzero,1,0\n", "x.csv, line 3: not a line of numbers"},
      {"0,1;0\n", "x.csv, line 1: not a line of numbers"},
      {"0,,1\n", "x.csv, line 1: not a line of numbers"},
      {too_long, "x.csv holds more than 1024 points"},
  };
  for (const Case& c : cases) {
    Signal back;
    std::string error;
    EXPECT_FALSE(parse_csv(c.text, "x.csv", &back, &error));
    // rfind with position 0 can match only at the start, so this is a prefix test and the message
    // may go on with more detail.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST_F(ConvertForms, NpyIsAComplex128ArrayWithAPaddedHeader) {
  Signal s = ramp(5);
  const std::string bytes = npy_bytes(s);
  // The length 8 is given because the last byte is a NUL, where a plain C string would end after
  // seven.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
  // The header length is stored low byte first. The casts to unsigned char keep a byte of 0x80 or
  // more from turning negative before the two are joined.
  const size_t header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  // The 10 bytes are six of magic, two of version and two of length; with the header they must end
  // on a multiple of 64, where the data begins.
  EXPECT_EQ((10 + header) % 64, 0u);
  const std::string dictionary = "{'descr': '<c16', 'fortran_order': False, 'shape': (5,), }";
  EXPECT_EQ(bytes.substr(10, dictionary.size()), dictionary);
  EXPECT_EQ(bytes.substr(10 + dictionary.size(), header - dictionary.size()),
            std::string(header - dictionary.size() - 1, ' ') + "\n");
  // Each point takes 16 bytes, two doubles, so five points add 80.
  EXPECT_EQ(bytes.size(), 10 + header + 5 * 16);
  Signal back;
  std::string error;
  ASSERT_TRUE(parse_npy(bytes, "x.npy", &back, &error)) << error;
  expect_same_points(s, back);
  // A signal without points must survive as well. back held five points until here, so the next
  // check also shows that they were cleared.
  EXPECT_TRUE(parse_npy(npy_bytes(Signal{}), "x.npy", &back, &error)) << error;
  EXPECT_TRUE(back.re.empty());
}

// A .npy file of any header and data, as NumPy writes them.
std::string npy_file(const std::string& dictionary, const std::string& data) {
  std::string header = dictionary;
  // Pads so that the 10 fixed bytes, the dictionary, the blanks and the newline fill whole blocks
  // of 64. A dictionary of 57 characters gives 68, which is 4 over, so 60 blanks follow and the
  // total is 128. The outer % 64 turns a padding of 64 into none.
  header.append((64 - (10 + header.size() + 1) % 64) % 64, ' ');
  header.push_back('\n');
  std::string out("\x93NUMPY\x01\x00", 8);
  out.push_back(static_cast<char>(header.size() & 0xFF));
  out.push_back(static_cast<char>(header.size() >> 8));
  return out + header + data;
}

std::string doubles(std::initializer_list<double> values, bool big_endian = false) {
  std::string out;
  for (double v : values) {
    char b[8];
    std::memcpy(b, &v, 8);
    // Each value is reversed by itself, so the order of the values stays. Without the reversal the
    // bytes are in the machine's own order, which matches the '<' types only on a little-endian
    // machine.
    if (big_endian) std::reverse(b, b + 8);
    out.append(b, 8);
  }
  return out;
}

TEST_F(ConvertForms, NpyReadsRealAndComplexArraysOfEitherOrder) {
  // The two-column cases describe the same points: by rows the data runs 1, 10, 2, 20, by columns
  // (Fortran order) 1, 2, 10, 20. Two real columns become real and imaginary part, while a complex
  // array may have just one column.
  struct Case {
    const char* what;
    std::string file;
    std::vector<double> re, im;
  } cases[] = {
      {"float64", npy_file("{'descr': '<f8', 'fortran_order': False, 'shape': (2,), }", doubles({1.5, -2})),
       {1.5, -2}, {0, 0}},
      {"two real columns", npy_file("{'descr': '<f8', 'fortran_order': False, 'shape': (2, 2), }",
                                    doubles({1, 10, 2, 20})), {1, 2}, {10, 20}},
      {"two columns, Fortran order", npy_file("{'descr': '<f8', 'fortran_order': True, 'shape': (2, 2), }",
                                              doubles({1, 2, 10, 20})), {1, 2}, {10, 20}},
      {"big-endian complex", npy_file("{'descr': '>c16', 'fortran_order': False, 'shape': (1,), }",
                                      doubles({3, 4}, true)), {3}, {4}},
      {"one column", npy_file("{'descr': '<c16', 'fortran_order': False, 'shape': (1, 1), }",
                              doubles({5, 6})), {5}, {6}},
  };
  for (const Case& c : cases) {
    Signal expected;
    expected.re = c.re;
    expected.im = c.im;
    Signal back;
    std::string error;
    ASSERT_TRUE(parse_npy(c.file, "x.npy", &back, &error)) << c.what << ": " << error;
    // expect_same_points does not know which case it is comparing; the trace adds the name to its
    // failures.
    SCOPED_TRACE(c.what);
    expect_same_points(expected, back);
  }
}

TEST_F(ConvertForms, NpyThatCannotBeAMemoryIsRefused) {
  // The data lengths fit the shapes except in the "cut short" case, where four complex points need
  // 64 bytes and get 48. That way each refusal comes from the property under test and not from
  // missing data.
  struct Case {
    std::string file;
    const char* error;
  } cases[] = {
      {npy_file("{'descr': '<c16', 'fortran_order': False, 'shape': (1025,), }", std::string(1025 * 16, '\0')),
       "x.npy: 1025 points; a memory holds at most 1024"},
      {npy_file("{'descr': '<f8', 'fortran_order': False, 'shape': (2, 3), }", std::string(48, '\0')),
       "x.npy: more than two channels"},
      {npy_file("{'descr': '<c16', 'fortran_order': False, 'shape': (2, 2), }", std::string(64, '\0')),
       "x.npy: more than two channels"},
      {npy_file("{'descr': '<f8', 'fortran_order': False, 'shape': (2, 2, 2), }", std::string(64, '\0')),
       "x.npy: an array of more than two dimensions"},
      {npy_file("{'descr': '<i8', 'fortran_order': False, 'shape': (2,), }", std::string(16, '\0')),
       "x.npy: an array of '<i8'"},
      {npy_file("{'descr': '<c16', 'fortran_order': False, 'shape': (4,), }", std::string(48, '\0')),
       "x.npy: its data is cut short"},
      {"PK\x03\x04 not an array", "x.npy: not a NumPy .npy file"},
  };
  for (const Case& c : cases) {
    Signal back;
    std::string error;
    EXPECT_FALSE(parse_npy(c.file, "x.npy", &back, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST_F(ConvertForms, WavHoldsTheValuesUnscaledInOneOrTwoChannels) {
  Signal s = ramp(64);
  s.re[3] = 1234.5;  // far beyond -1..1: not clipped
  std::string error;
  WavOptions mono;
  mono.rate = 512;
  ASSERT_TRUE(write_wav("m.wav", s, mono, &error)) << error;
  Signal back;
  ASSERT_TRUE(read_wav("m.wav", &back, &error)) << error;
  Signal real_only = s;
  // A mono file carries the real part alone, and reading it must give imaginary parts of exactly
  // +0.0, since the comparison is by bits.
  std::fill(real_only.im.begin(), real_only.im.end(), 0.0);
  expect_same_points(real_only, back);

  WavOptions stereo32;
  stereo32.stereo = true;
  stereo32.float32 = true;
  ASSERT_TRUE(write_wav("s.wav", s, stereo32, &error)) << error;
  ASSERT_TRUE(read_wav("s.wav", &back, &error)) << error;
  ASSERT_EQ(back.re.size(), 64u);
  for (size_t i = 0; i < 64; ++i) {
    // The expected value takes the same rounding through float as the file. The imaginary parts
    // near 1e-300 are far below the range of float and become zero; EXPECT_EQ takes either sign of
    // zero.
    EXPECT_EQ(back.re[i], static_cast<double>(static_cast<float>(s.re[i])));
    EXPECT_EQ(back.im[i], static_cast<double>(static_cast<float>(s.im[i])));
  }
  // libsndfile wants the format field zero when it opens a file for reading, hence the empty
  // braces.
  SF_INFO info{};
  SNDFILE* f = sf_open("m.wav", SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.samplerate, 512);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
  sf_close(f);
}

// A WAV file as other tools write it.
void write_sound(const char* path, int channels, int frames, int format) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<short> samples(static_cast<size_t>(channels * frames));
  // Samples are interleaved, so i counts across the channels. From i = 328 on, i * 100 no longer
  // fits a short; the tests check sample values only for the six-sample file.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>(i * 100);
  // The count here is in frames, one sample per channel each, not in single samples.
  sf_writef_short(f, samples.data(), frames);
  sf_close(f);
}

TEST_F(ConvertForms, WavReadsIntegerSamplesAsTheirValuesAndRefusesWhatCannotBeAMemory) {
  write_sound("pcm.wav", 2, 3, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  Signal back;
  std::string error;
  ASSERT_TRUE(read_wav("pcm.wav", &back, &error)) << error;
  // Two channels of three frames hold 0, 100, 200, 300, 400, 500; the even places are the real
  // part, the odd ones the imaginary. Integers must not be scaled to -1..1, so 200 stays 200.
  EXPECT_EQ(back.re, (std::vector<double>{0, 200, 400}));
  EXPECT_EQ(back.im, (std::vector<double>{100, 300, 500}));

  write_sound("three.wav", 3, 4, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_FALSE(read_wav("three.wav", &back, &error));
  EXPECT_EQ(error, "three.wav has 3 channels; a memory takes one (real) or two (real, imaginary)");
  write_sound("long.wav", 1, 1025, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_FALSE(read_wav("long.wav", &back, &error));
  EXPECT_EQ(error, "long.wav holds 1025 samples; a memory holds at most 1024");
  std::FILE* text = std::fopen("text.wav", "w");
  std::fputs("not a sound", text);
  std::fclose(text);
  EXPECT_FALSE(read_wav("text.wav", &back, &error));
  EXPECT_EQ(error.rfind("cannot read text.wav as a sound file", 0), 0u) << error;
}

TEST_F(ConvertForms, FfdFilesGoThroughTheWorkbenchReaderAndWriter) {
  Signal s = ramp(4, 'F', "Ramp");
  std::string error;
  ASSERT_TRUE(write_ffd("b.ffd", s, false, &error)) << error;
  ASSERT_TRUE(write_ffd("a.ffd", s, true, &error)) << error;
  std::string binary, ascii;
  ASSERT_TRUE(read_whole_file("b.ffd", &binary));
  ASSERT_TRUE(read_whole_file("a.ffd", &ascii));
  EXPECT_EQ(binary.substr(0, 7), "FBRamp\n");
  // The 5 bytes are the domain letter, the form letter, the newline and a two-byte count; the 4
  // are "Ramp", and each of the four points takes 16.
  EXPECT_EQ(binary.size(), 5u + 4 + 16 * 4);
  // In the ASCII form the count stands on its own line before the description, while the binary
  // form has it after.
  EXPECT_EQ(ascii.substr(0, 12), "FA\n4\nRamp\n-3");
  Signal back;
  ASSERT_TRUE(read_ffd("b.ffd", &back, &error)) << error;
  EXPECT_EQ(back.domain, 'F');
  EXPECT_EQ(back.description, "Ramp");
  expect_same_points(s, back);
  ASSERT_TRUE(read_ffd("a.ffd", &back, &error)) << error;  // the ASCII form keeps seven digits
  EXPECT_NEAR(back.re[1], s.re[1], 1e-6);

  // A count outside 0..1024 cannot become a memory.
  const std::string big("TBbig\n\x88\x13", 8);  // 5000 points
  // The count is stored low byte first, so 88 13 reads as 0x1388. No points follow it.
  ASSERT_TRUE(write_whole_file("big.ffd", big));
  EXPECT_FALSE(read_ffd("big.ffd", &back, &error));
  EXPECT_EQ(error, "big.ffd cannot become a memory: its point count lies outside 0..1024, or its header is cut short");
  EXPECT_FALSE(read_ffd("none.ffd", &back, &error));
  EXPECT_EQ(error, "cannot open none.ffd");
  // The writer applies the limit as well, and c.ffd must be missing from the listing at the end.
  EXPECT_FALSE(write_ffd("c.ffd", ramp(1025), false, &error));
  EXPECT_EQ(error, "a memory holds at most 1024 points");

  // Writers that fail leave nothing behind, not even their temporary files.
  EXPECT_FALSE(write_csv("nowhere/x.csv", s, &error));
  EXPECT_FALSE(write_npy("nowhere/x.npy", s, &error));
  EXPECT_FALSE(write_wav("nowhere/x.wav", s, WavOptions{}, &error));
  std::filesystem::create_directory("taken.csv");  // a directory where the file should go
  EXPECT_FALSE(write_csv("taken.csv", s, &error));
  // The listing is compared whole, so a leftover temporary file of any name would fail the test.
  // taken.csv is the directory made above.
  auto names = files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.ffd", "b.ffd", "big.ffd", "taken.csv"}));
}

// Only the last extension counts, in either case. A dot in a directory name does not, so
// "dir.csv/name" has no form. No file is opened, so this test needs no fixture.
TEST(ConvertFormNames, FormsAreToldByTheirExtension) {
  EXPECT_EQ(form_of_path("a.ffd"), FileForm::ffd);
  EXPECT_EQ(form_of_path("dir.x/SIG001.FFD"), FileForm::ffd);
  EXPECT_EQ(form_of_path("a.CSV"), FileForm::csv);
  EXPECT_EQ(form_of_path("a.wav"), FileForm::wav);
  EXPECT_EQ(form_of_path("a.npy"), FileForm::npy);
  EXPECT_EQ(form_of_path("a.npz"), FileForm::unknown);
  EXPECT_EQ(form_of_path("dir.csv/name"), FileForm::unknown);
}

}  // namespace
