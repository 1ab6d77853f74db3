// corvane-convert on real files: a spectrum the program saved goes out as CSV,
// WAV and .npy, and numpy, scipy and Octave read the same values back point by
// point; arrays numpy and scipy wrote come in; what cannot be a memory is
// refused with nothing written; the WAV rate says where it came from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

namespace {

// Drives the converter as a child process in a temporary directory and judges it by exit status,
// standard error and the files left behind. The fixture supplies two paths: convert runs the tool,
// and python runs a script that prints what numpy or scipy finds in the files, which the test
// compares as text. Everything is passed through files in dir_, so steps depend on order: inputs
// must exist before a conversion, and a conversion must finish before its result is read. Each
// test starts from a new directory, so fixed names such as out.ffd do not carry over between
// tests.
const std::string kTool = CORVANE_CONVERT_BINARY;
// Debian's python3 has numpy and scipy (python3-numpy, python3-scipy); another
// python3 earlier on the PATH may not.
const std::string kPython = "/usr/bin/python3";

// Reads a binary .ffd in Python, as the checks below compare against it.
const char kReadFfd[] = R"(
import numpy as np, struct
def read_ffd(path):
    b = open(path, 'rb').read()
    end = b.index(b'\n', 2)
    n = struct.unpack('<h', b[end + 1:end + 3])[0]
    values = np.frombuffer(b[end + 3:end + 3 + 16 * n], '<f8')
    return chr(b[0]), b[2:end].decode('cp437'), values[:n] + 1j * values[n:]
)";

class ConvertTool : public testing::Test {
 protected:
  void SetUp() override {
    // The 1 is printed only when both imports succeed; the import error itself is discarded.
    // Skipping here leaves SetUp at once and the test body does not run, so dir_ stays empty.
    if (run_command(kPython + " -c 'import numpy, scipy; print(1)' 2>/dev/null") != "1\n")
      GTEST_SKIP() << "needs /usr/bin/python3 with numpy and scipy (python3-numpy, python3-scipy)";
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
  }
  // The tool's exit status; its standard error in `errors`.
  int convert(const std::string& arguments, std::string* errors = nullptr) {
    // The semicolon makes echo run whatever the tool did, so the last line of the output is always
    // a status. errors.txt is overwritten by each call and holds only the latest one's messages.
    std::string out = run_command("cd '" + dir_ + "' && " + kTool + " " + arguments + " 2>errors.txt; echo $?");
    if (errors) *errors = read_file(dir_ + "/errors.txt");
    // Takes the last line of the output: the search starts at size - 2 to step over the final
    // newline. For "0\n" nothing is found, and npos + 1 wraps to 0, so the whole string is parsed;
    // for "abc\n1\n" the newline at 3 is found and "1\n" is parsed.
    return std::stoi(out.substr(out.rfind('\n', out.size() - 2) + 1));
  }
  std::string python(const std::string& script) {
    // The reader is put before every script, which is why the scripts use np without importing it.
    // Each call is a new process, so no variable survives from one script to the next.
    write_file(dir_ + "/check.py", std::string(kReadFfd) + script);
    // A traceback joins the output and so shows up in a failed comparison, while warnings are
    // silenced because they would spoil the expected text. Calls that ignore the result, such as
    // those that only create inputs, reveal a failure only at the next step.
    return run_command("cd '" + dir_ + "' && " + kPython + " -W ignore check.py 2>&1");
  }
  bool exists(const std::string& name) { return std::filesystem::exists(dir_ + "/" + name); }
  std::string dir_;
};

TEST_F(ConvertTool, ASpectrumGoesOutAndNumpyScipyAndOctaveReadTheSameValues) {
  // The dual sine, transformed: complex points, saved in both forms.
  ProgramRun run = run_program(dir_, "-x",
                               "GSM<Enter><Enter><Enter><Enter><Enter><Enter>CFT"
                               "SSB0FOURIER<Enter><Enter>SSA0SPECA<Enter><Enter>QPRY");
  ASSERT_EQ(run.status, 0);
  for (const char* args : {"FOURIER.ffd spectrum.csv", "FOURIER.ffd spectrum.npy",
                           "--stereo FOURIER.ffd spectrum.wav",
                           "FOURIER.ffd mono.wav", "--stereo --float32 FOURIER.ffd spec32.wav", "SPECA.ffd speca.csv"})
    ASSERT_EQ(convert(args), 0) << args;
  // The float64 files must match exactly, and the float32 WAV must equal the values rounded to
  // float32. Only the spectrum saved as text gets a tolerance, as its decimals are rounded; atol
  // is far below numpy's default of 1e-8, which would let tiny bins pass unchecked. Without
  // --stereo the WAV carries the real part alone.
  EXPECT_EQ(python(R"(
import scipy.io.wavfile as wavfile
domain, description, z = read_ffd('FOURIER.ffd')
csv = np.loadtxt('spectrum.csv', delimiter=',')
npy = np.load('spectrum.npy')
rate, wav = wavfile.read('spectrum.wav')
mono_rate, mono = wavfile.read('mono.wav')
rate32, wav32 = wavfile.read('spec32.wav')
head = [l for l in open('spectrum.csv') if l.startswith('#')]
print(domain, description, len(z), rate, mono_rate, npy.dtype, wav.dtype, wav32.dtype)
print(np.array_equal(csv[:, 0], np.arange(len(z))), np.array_equal(csv[:, 1] + 1j * csv[:, 2], z))
print(np.array_equal(npy, z), np.array_equal(wav[:, 0] + 1j * wav[:, 1], z), np.array_equal(mono, z.real))
print(np.array_equal(wav32, np.stack([z.real, z.imag], 1).astype(np.float32)))
print(''.join(head), end='')
ascii_csv = np.loadtxt('speca.csv', delimiter=',')
print(np.allclose(ascii_csv[:, 1] + 1j * ascii_csv[:, 2], z, rtol=1e-6, atol=1e-22))
)"),
            "F Dual sinus 512 512 512 complex128 float64 float32\n"
            "True True\nTrue True True\nTrue\n"
            "# Corvane signal, 512 points\n# domain: F\n# description: Dual sinus\n# index, real, imaginary\n"
            "True\n");

  // Checked this late so that the numpy and scipy comparisons above have already run; a failure
  // among them still counts as a failure despite the skip.
  if (run_command("command -v octave-cli").empty()) {
    GTEST_SKIP() << "Octave is not installed: its reading of the CSV is not checked";
  }
  // size(a) fills the first two %d with rows and columns. Octave counts from 1, so a(3, 2) and
  // a(3, 3) are the real and imaginary parts of z[2] in the Python script below. Seventeen
  // significant digits identify a double exactly, so equal text means equal values.
  write_file(dir_ + "/check.m",
             "a = load('spectrum.csv'); b = load('spectrum.csv');\n"
             "printf('%d %d %.17g %.17g\\n', size(a), a(3, 2), a(3, 3));\n");
  const std::string octave = run_command("cd '" + dir_ + "' && octave-cli --quiet check.m 2>/dev/null");
  const std::string numpy = python(R"(
d, s, z = read_ffd('FOURIER.ffd')
print('%d 3 %.17g %.17g' % (len(z), z[2].real, z[2].imag))
)");
  EXPECT_EQ(octave, numpy);
}

TEST_F(ConvertTool, ArraysNumpyAndScipyWroteComeInAsMemories) {
  // The ramp from -3 to 3 gives every point its own magnitude or sign, so swapped, shifted or
  // rescaled points would show. The CSV is written with %.17g because fewer digits would break the
  // exact comparison later. zf.npy holds the same signal as two real columns instead of one
  // complex array.
  python(R"(
import scipy.io.wavfile as wavfile
z = np.exp(2j * np.pi * np.arange(256) / 16) * np.linspace(-3, 3, 256)
np.save('z.npy', z)
np.savetxt('z.csv', np.column_stack([np.arange(256), z.real, z.imag]), delimiter=',', fmt='%.17g')
wavfile.write('z.wav', 8000, np.column_stack([z.real, z.imag]))
np.save('zf.npy', np.column_stack([z.real, z.imag]))
)");
  for (const char* args : {"z.npy z1.ffd", "z.csv z2.ffd", "z.wav z3.ffd", "zf.npy z4.ffd",
                           "--domain F --description Chirp z.npy z5.ffd", "z.npy --ascii z6.ffd"})
    ASSERT_EQ(convert(args), 0) << args;
  // repr makes an empty description visible as ''. z6.ffd is read as plain text because read_ffd
  // expects the binary count and doubles; its first point is -3 + 0j, the start of the ramp.
  EXPECT_EQ(python(R"(
z = np.exp(2j * np.pi * np.arange(256) / 16) * np.linspace(-3, 3, 256)
for name in ['z1.ffd', 'z2.ffd', 'z3.ffd', 'z4.ffd', 'z5.ffd']:
    d, s, v = read_ffd(name)
    print(name, d, repr(s), len(v), np.array_equal(v, z))
print(open('z6.ffd').read().split('\n')[:4])
)"),
            "z1.ffd T '' 256 True\nz2.ffd T '' 256 True\nz3.ffd T '' 256 True\nz4.ffd T '' 256 True\n"
            "z5.ffd F 'Chirp' 256 True\n['TA', '256', '', '-3.000000e+00,+0.000000e+00']\n");
  // The program loads what the tool wrote.
  ProgramRun run = run_program(dir_, "-x", "LSM1Z5<Enter><dump>QPRY");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.screens()[0][13], "1         Z5     256          Chirp                    F       (X)");
}

TEST_F(ConvertTool, WhatCannotBeAMemoryIsRefusedAndNothingIsWritten) {
  // Each input breaks one rule: 1025 points is one over the limit, big.ffd claims 5000 points with
  // only 16 bytes behind its header, and the second row of bad.csv has an index and three
  // channels.
  python(R"(
import scipy.io.wavfile as wavfile
np.save('long.npy', np.zeros(1025, complex))
np.save('three.npy', np.zeros((8, 3)))
wavfile.write('three.wav', 8000, np.zeros((8, 3)))
wavfile.write('long.wav', 8000, np.zeros(2048))
open('big.ffd', 'wb').write(b'TBbig\n' + (5000).to_bytes(2, 'little') + bytes(16))
open('neg.ffd', 'w').write('TA\n-3\nneg\n+1.0e+00,+0.0e+00\n')
open('bad.csv', 'w').write('0,1,0\n1,1,0,7\n')
import os
for name in ('dir.csv', 'dir.npy', 'dir.ffd'): os.mkdir(name)
)");
  struct Case {
    const char* arguments;
    const char* output;
    const char* error;
  } cases[] = {
      {"long.npy out.ffd", "out.ffd", "corvane-convert: long.npy: 1025 points; a memory holds at most 1024; nothing written\n"},
      {"three.npy out.csv", "out.csv", "corvane-convert: three.npy: more than two channels (a memory takes a real and an imaginary part); nothing written\n"},
      {"three.wav out.ffd", "out.ffd", "corvane-convert: three.wav has 3 channels; a memory takes one (real) or two (real, imaginary); nothing written\n"},
      {"long.wav out.npy", "out.npy", "corvane-convert: long.wav holds 2048 samples; a memory holds at most 1024; nothing written\n"},
      {"big.ffd out.csv", "out.csv", "corvane-convert: big.ffd cannot become a memory: its point count lies outside 0..1024, or its header is cut short; nothing written\n"},
      {"neg.ffd out.wav", "out.wav", "corvane-convert: neg.ffd cannot become a memory: its point count lies outside 0..1024, or its header is cut short; nothing written\n"},
      {"bad.csv out.ffd", "out.ffd", "corvane-convert: bad.csv, line 2: more than two channels (the columns are index, real, imaginary); nothing written\n"},
      {"none.npy out.ffd", "out.ffd", "corvane-convert: cannot open none.npy; nothing written\n"},
      // Directories under the names of files: no file to read.
      {"dir.csv out.ffd", "out.ffd", "corvane-convert: cannot read dir.csv: Is a directory; nothing written\n"},
      {"dir.npy out.csv", "out.csv", "corvane-convert: cannot read dir.npy: Is a directory; nothing written\n"},
      {"dir.ffd out.npy", "out.npy", "corvane-convert: cannot read dir.ffd: Is a directory; nothing written\n"},
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_EQ(convert(c.arguments, &errors), 1) << c.arguments;
    // The whole of standard error is compared, so nothing else may be printed. The neg.ffd case,
    // which asks for a WAV, therefore has to fail without announcing a sampling rate.
    EXPECT_EQ(errors, c.error);
    EXPECT_FALSE(exists(c.output)) << c.arguments;
  }
  std::string errors;
  // Status 2 marks a wrong command line, against 1 for a refused input. big.ffd is itself
  // unacceptable, so this also shows that the output's extension is reported ahead of the input's
  // contents.
  EXPECT_EQ(convert("big.ffd out.txt", &errors), 2);
  // Finding the text at position 0 is a prefix test; more output may follow it.
  EXPECT_EQ(errors.rfind("corvane-convert: out.txt: not .ffd, .csv, .wav or .npy\n", 0), 0u) << errors;
  EXPECT_EQ(convert("big.ffd", &errors), 2);
  const std::string help = run_command(kTool + " --help");
  for (const char* form : {".ffd", ".csv", ".wav", ".npy", "--stereo", "--float32", "--ascii"})
    EXPECT_NE(help.find(form), std::string::npos) << form;
}

TEST_F(ConvertTool, TheWavRateComesFromTheGeneratedLengthAndTheToolSaysWhich) {
  ProgramRun run = run_program(dir_, "-x", "GSM<Enter><Enter><Enter><Enter><Enter><Enter>SSB0SIG<Enter><Enter>QPRY");
  ASSERT_EQ(run.status, 0);
  // The generated length (offset 342 of SYSPAR.FFT) as an acquisition leaves it:
  // 1 / sampling interval, here 2000.4 points a second.
  python("import struct\nb = bytearray(open('SYSPAR.FFT', 'rb').read())\n"
         "b[342:350] = struct.pack('<d', 2000.4)\nopen('OTHER.FFT', 'wb').write(b)\n");
  auto rate_of = [&](const std::string& wav) {
    return python("import scipy.io.wavfile as w\nprint(w.read('" + wav + "')[0])\n");
  };
  std::string errors;
  // No option names a settings file here: the tool finds SYSPAR.FFT in the directory it runs in.
  ASSERT_EQ(convert("SIG.ffd a.wav", &errors), 0);
  EXPECT_EQ(errors, "corvane-convert: sampling rate 512 Hz, the generated length in SYSPAR.FFT\n");
  EXPECT_EQ(rate_of("a.wav"), "512\n");
  // A WAV header stores a whole number, so 2000.4 becomes 2000 in the file and in the message
  // alike.
  ASSERT_EQ(convert("--settings OTHER.FFT SIG.ffd b.wav", &errors), 0);
  EXPECT_EQ(errors, "corvane-convert: sampling rate 2000 Hz, the generated length in OTHER.FFT\n");
  EXPECT_EQ(rate_of("b.wav"), "2000\n");
  // SYSPAR.FFT is still present, so this shows that --rate takes precedence over it.
  ASSERT_EQ(convert("--rate 44100 SIG.ffd c.wav", &errors), 0);
  EXPECT_EQ(errors, "corvane-convert: sampling rate 44100 Hz, as given\n");
  EXPECT_EQ(rate_of("c.wav"), "44100\n");
  // A settings file named but unreadable is an error: no WAV at a made-up rate.
  EXPECT_EQ(convert("--settings MISSING.FFT SIG.ffd e.wav", &errors), 1);
  EXPECT_EQ(errors, "corvane-convert: cannot read the settings file MISSING.FFT; nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/e.wav"));
  // Removed last because the first conversion needs it. Unlike a file named with --settings, a
  // missing SYSPAR.FFT is no error: the rate falls back to 1024 and the message says so.
  std::filesystem::remove(dir_ + "/SYSPAR.FFT");
  ASSERT_EQ(convert("SIG.ffd d.wav", &errors), 0);
  EXPECT_EQ(errors, "corvane-convert: sampling rate 1024 Hz (no SYSPAR.FFT given)\n");
  EXPECT_EQ(rate_of("d.wav"), "1024\n");
}

}  // namespace
