// The batch examples run as the README shows them: examples/fourier_batch.sh turns a
// directory of signal files into spectra with the moments of their modulus (odd
// names, and a file that fails, included), the same as numpy finds, on one machine
// and shared among hosts over ssh; examples/fourier_batch.txt, compiled, does the
// same job as a macro; examples/plot.keys keeps the graph of a spectrum's modulus as
// a PNG. Each gives the same results when run again in the same directory. The
// user task examples/tasks/cxrevers, run through U, reverses the active memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "e2e/ssh_server.h"
#include "pc/png_file.h"
#include "support/run_program.h"

namespace {

const std::string kExamples = std::string(CORVANE_SOURCE_DIR) + "/examples";
// Debian's python3 has numpy (python3-numpy); another python3 earlier on the PATH may not.
const std::string kPython = "/usr/bin/python3";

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

const char* const kNames[] = {"S01.ffd", "S02.ffd", "UPPER.FFD", "a long name.ffd", "S03.ffd"};

// DIR/in: five sines under odd names, one file the transform refuses, and enough
// more for more than one run.
void make_inputs(const std::string& dir) {
  std::filesystem::create_directory(dir + "/in");
  for (int i = 0; i < 5; ++i) write_file(dir + "/in/" + kNames[i], signal_file(64, i + 1, "Sine"));
  write_file(dir + "/in/BAD.ffd", signal_file(48, 1, "Not a power of 2"));
  for (int i = 4; i < 30; ++i) write_file(dir + "/in/M" + std::to_string(i) + ".ffd", signal_file(32, i, "More"));
}

std::string environment() {
  return std::string("CORVANE=") + CORVANE_BINARY + " CORVANE_SETUP=" + CORVANE_SETUP_BINARY + " ";
}

// Runs fourier_batch.sh with `arguments` in `dir`, within a deadline; its
// standard error goes to DIR/err.txt. Gives back its exit status.
int batch(const std::string& dir, const std::string& arguments, const std::string& variables = "") {
  const std::string status = run_command("cd '" + dir + "' && " + environment() + variables + " timeout -k 5 180 " +
                                         kExamples + "/fourier_batch.sh " + arguments + " 2>err.txt; echo $?");
  return std::stoi(status);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every file of a directory, by name.
std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    files[entry.path().filename().string()] = read_file(entry.path().string());
  return files;
}

// The points of a binary signal file: what follows its description line.
std::string points_of(const std::string& file) { return file.substr(file.find('\n') + 1); }

TEST(Examples, SpectraTurnsADirectoryIntoSpectraWithTheirMoments) {
  const std::string dir = make_temp_dir();
  make_inputs(dir);

  EXPECT_EQ(batch(dir, "in out"), 1);  // one file was not done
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
    EXPECT_EQ(read_file(dir + "/in/" + kNames[i]), signal_file(64, i + 1, "Sine")) << kNames[i];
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

  // numpy finds the same spectra, and the same moments of their modulus within
  // the four digits shown.
  EXPECT_EQ(run_command("cd '" + dir + "' && " + kPython + " - <<'EOF'\n" + R"(
import glob, os, struct
import numpy as np
def read(path):
    b = open(path, 'rb').read()
    end = b.index(b'\n', 2)
    n = struct.unpack('<h', b[end + 1:end + 3])[0]
    v = np.frombuffer(b[end + 3:end + 3 + 16 * n], '<f8')
    return b[2:end], v[:n] + 1j * v[n:]
def moments(x):
    n = len(x); s = x - x.mean(); var = (s * s).sum() / (n - 1); sdev = np.sqrt(var)
    return [x.mean(), np.abs(s).mean(), sdev, var, (s ** 3).sum() / (n * sdev * var),
            (s ** 4).sum() / (n * var * var) - 3.0, x.min(), x.max()]
shown = {}
for line in open('out/moments.txt'):
    if not line.startswith('#'):
        w = line.split()
        shown[' '.join(w[:-8])] = [float(v) for v in w[-8:]]
wrong = []
for path in sorted(glob.glob('in/*')):
    name = os.path.basename(path)
    description, z = read(path)
    if name == 'BAD.ffd':
        continue
    spectrum = np.fft.fft(z) / len(z)
    saved_description, saved = read('out/' + os.path.splitext(name)[0] + '.ffd')
    if saved_description != description or not np.allclose(saved, spectrum, rtol=0, atol=1e-12):
        wrong.append(name + ' spectrum')
    if not np.allclose(shown[name], moments(np.abs(spectrum)), rtol=1e-3, atol=1e-12):
        wrong.append(name + ' moments')
print(len(shown), 'files, wrong:', wrong)
EOF
)"),
            "31 files, wrong: []\n");

  // A second run into the same directory gives the same files.
  const auto first = files_of(dir + "/out");
  EXPECT_EQ(batch(dir, "in out"), 1);
  EXPECT_EQ(files_of(dir + "/out"), first);

  // Installed, away from the build, the script finds the programs on the PATH.
  std::filesystem::create_directories(dir + "/installed/bin");
  std::filesystem::create_directories(dir + "/installed/examples");
  std::filesystem::copy(kExamples + "/fourier_batch.sh", dir + "/installed/examples/");
  std::filesystem::create_symlink(CORVANE_BINARY, dir + "/installed/bin/corvane");
  std::filesystem::create_symlink(CORVANE_SETUP_BINARY, dir + "/installed/bin/corvane-setup");
  EXPECT_EQ(run_command("cd '" + dir + "' && env -u CORVANE -u CORVANE_SETUP PATH=\"$PWD/installed/bin:$PATH\" "
                        "installed/examples/fourier_batch.sh in installed/out 2>/dev/null; echo $?"),
            "1\n");
  EXPECT_EQ(files_of(dir + "/installed/out"), first);
}

// The transform leaves alone a memory of fewer than 32 points, and turns a
// spectrum back into a time signal: such a file is named as not done, never
// saved as a spectrum nor given moments; the good file beside it is done.
TEST(Examples, SignalsTheTransformDoesNotTurnIntoSpectraAreNamedAsNotDone) {
  const std::string dir = make_temp_dir();
  std::filesystem::create_directory(dir + "/in");
  std::string spectrum = signal_file(64, 3, "Spectrum");
  spectrum[0] = 'F';
  const std::pair<const char*, std::string> inputs[] = {
      {"FREQ.ffd", spectrum}, {"ODD7.ffd", signal_file(7, 1, "Odd")}, {"S01.ffd", signal_file(64, 1, "Sine")},
      {"SHORT16.ffd", signal_file(16, 2, "Short")}};
  for (const auto& [name, content] : inputs) write_file(dir + "/in/" + name, content);

  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(batch(dir, "in out"), 1);
    const char* const why = ": not transformed (a spectrum needs a time signal of 32 points or more)\n";
    EXPECT_EQ(read_file(dir + "/out/errors.txt"),
              std::string("FREQ.ffd") + why + "ODD7.ffd" + why + "SHORT16.ffd" + why);
    const auto moments = lines_of(read_file(dir + "/out/moments.txt"));
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(moments[1].rfind("S01.ffd ", 0), 0u);
    const auto outputs = files_of(dir + "/out");
    EXPECT_EQ(outputs.size(), 3u);
    ASSERT_EQ(outputs.count("S01.ffd"), 1u);
    EXPECT_EQ(outputs.at("S01.ffd").substr(0, 7), "FBSine\n");
  }
}

TEST(Examples, TheMacroAndThePlotRunTwiceInTheirDirectory) {
  const std::string dir = make_temp_dir();
  make_inputs(dir);
  ASSERT_EQ(batch(dir, "in out"), 1);

  // The same job as a text macro: inputs at even numbers, spectra at odd ones.
  const std::string macro_dir = dir + "/macro";
  std::filesystem::create_directory(macro_dir);
  setup_work_dir(macro_dir);
  for (int i = 0; i < 3; ++i)
    std::filesystem::copy(dir + "/in/" + kNames[i], macro_dir + "/IN00" + std::to_string(2 * i) + ".ffd");
  run_command("sed 's/<loop 0 [0-9]*>/<loop 0 3>/' '" + kExamples + "/fourier_batch.txt' >'" + macro_dir + "/fourier_batch.txt'");
  ASSERT_EQ(run_command("cd '" + macro_dir + "' && " + CORVANE_MACRO_BINARY + " compile fourier_batch.txt zqauto.mac; echo $?"), "0\n");
  // Run twice: the second time each save asks to overwrite its spectrum.
  std::map<std::string, std::string> spectra[2];
  setenv("CORVANE_ON_ERROR", "exit", 1);
  for (auto& run_spectra : spectra) {
    ProgramRun run = run_program(macro_dir, "-x", "");
    EXPECT_EQ(run.status, 0) << run.errors;
    for (const char* name : {"OUT001.ffd", "OUT003.ffd", "OUT005.ffd"}) run_spectra[name] = read_file(macro_dir + "/" + name);
  }
  unsetenv("CORVANE_ON_ERROR");
  EXPECT_EQ(spectra[1], spectra[0]);
  EXPECT_FALSE(std::filesystem::exists(macro_dir + "/OUT002.ffd"));
  // The script's spectra, under the macro's description.
  const std::pair<const char*, const char*> same[] = {{"OUT001.ffd", "S01.ffd"}, {"OUT003.ffd", "S02.ffd"}, {"OUT005.ffd", "UPPER.ffd"}};
  for (const auto& [macro, script] : same) {
    EXPECT_EQ(spectra[0][macro].substr(0, 11), "FBSpectrum\n") << macro;
    EXPECT_EQ(points_of(spectra[0][macro]), points_of(read_file(dir + "/out/" + script))) << macro;
  }

  // The plot example draws a spectrum's modulus and keeps the graph as a PNG; the
  // macro must be gone first, or the run would play it before the script.
  std::filesystem::remove(macro_dir + "/zqauto.mac");
  // The README's spectrum: the dual sine of 512 points, transformed.
  ASSERT_EQ(run_program(macro_dir, "-x", "GSM<Enter><Enter><Enter><Enter><Enter><Enter>CFTSSB0FOURIER<Enter><Enter>QPRY").status, 0);
  std::string pictures[2];
  for (std::string& picture : pictures) {
    ProgramRun plot = run_program(macro_dir, "-x", read_file(kExamples + "/plot.keys"));
    EXPECT_EQ(plot.status, 0) << plot.errors;
    picture = read_file(macro_dir + "/spectrum.png");
  }
  EXPECT_EQ(pictures[1], pictures[0]);
  pc::Picture graph;
  ASSERT_TRUE(pc::read_png(macro_dir + "/spectrum.png", &graph));
  EXPECT_EQ(graph.width, 640);  // the graph at the raster's own size
  // The curve (green) below the title row: its top in each column, and the
  // columns where it stands well above its floor. The dual sine's two peaks (bins
  // 10 and 50 of the first half); its real part would be a comb of rounding noise.
  std::vector<int> top(static_cast<size_t>(graph.width), graph.height);
  for (int x = 0; x < graph.width; ++x)
    for (int y = 16; y < graph.height - 32 && top[size_t(x)] == graph.height; ++y)
      if (graph.at(x, y) == 0x55FF55) top[size_t(x)] = y;
  int floor = 0;
  for (int t : top)
    if (t < graph.height) floor = std::max(floor, t);
  int peaks = 0;
  for (int x = 0; x < graph.width; ++x)
    if (top[size_t(x)] < floor - 40 && (x == 0 || top[size_t(x - 1)] >= floor - 40)) ++peaks;
  EXPECT_EQ(peaks, 2);
}

TEST(Examples, SpectraAcrossHostsAreThoseOfOneMachine) {
  SshServer sshd;
  if (!sshd.failure().empty()) GTEST_SKIP() << sshd.failure();
  // The hosts' side of parallel works in ~/.parallel/tmp of the login (here the
  // user's own home): its job directories, which it removes, and a cache of what
  // it found out about the host (tmp/sshlogin). Made by this test, the cache goes
  // too, and the directories above it when nothing else is left in them.
  const passwd* user = getpwuid(geteuid());
  const std::string remote = std::string(user ? user->pw_dir : "/nonexistent") + "/.parallel";
  const bool had_remote = std::filesystem::exists(remote);
  struct Tidy {
    std::string dir;
    bool keep;
    ~Tidy() {
      if (keep) return;
      std::error_code ignored;
      std::filesystem::remove_all(dir + "/tmp/sshlogin", ignored);
      std::filesystem::remove(dir + "/tmp", ignored);
      std::filesystem::remove(dir, ignored);
    }
  } tidy{remote, had_remote};
  ASSERT_EQ(run_command(sshd.login("localhost") + " echo here"), "here\n");
  const std::string dir = make_temp_dir();
  make_inputs(dir);
  // The local side of GNU parallel keeps its files under $HOME: the test's own.
  std::filesystem::create_directory(dir + "/home");
  const std::string home = "HOME='" + dir + "/home' ";
  ASSERT_EQ(batch(dir, "in one"), 1);
  const auto one = files_of(dir + "/one");
  // The failing file, named with the host that did it.
  auto on_host = [&](const std::string& errors) {
    for (const char* host : {"127.0.0.1", "localhost"})
      if (errors == std::string("BAD.ffd on ") + host + ": exit status 4\ncorvane: error #20\nError code #1 occured in fft() !\n")
        return true;
    return false;
  };

  // Two hosts from a file of ssh command lines, as parallel's --sshloginfile reads it.
  write_file(dir + "/hosts.txt", sshd.login("127.0.0.1") + "\n" + sshd.login("localhost") + "\n");
  EXPECT_EQ(batch(dir, "--hosts hosts.txt in file", home), 1) << read_file(dir + "/err.txt");
  auto file = files_of(dir + "/file");
  EXPECT_TRUE(on_host(file["errors.txt"])) << file["errors.txt"];
  file["errors.txt"] = one.at("errors.txt");
  EXPECT_EQ(file, one);

  // The same two with -S, ssh taking its options from a configuration file.
  write_file(dir + "/ssh_config", "Host *\n  Port " + std::to_string(sshd.port()) + "\n  IdentityFile " + sshd.dir() +
                                      "/user_key\n  IdentitiesOnly yes\n  UserKnownHostsFile " + sshd.dir() +
                                      "/known_hosts\n  StrictHostKeyChecking yes\n  BatchMode yes\n  ConnectTimeout 10\n");
  EXPECT_EQ(batch(dir, "-S 127.0.0.1,localhost in list", home + "PARALLEL_SSH='ssh -F " + dir + "/ssh_config'"), 1)
      << read_file(dir + "/err.txt");
  auto list = files_of(dir + "/list");
  EXPECT_TRUE(on_host(list["errors.txt"])) << list["errors.txt"];
  list["errors.txt"] = one.at("errors.txt");
  EXPECT_EQ(list, one);

  // A host that cannot be reached: each file sent to it is named with it, and
  // nothing of it is in the results.
  write_file(dir + "/dead.txt", "ssh -F /dev/null -p 1 -o BatchMode=yes -o ConnectTimeout=10 127.0.0.1\n");
  EXPECT_EQ(batch(dir, "--hosts dead.txt in dead", home), 1);
  auto dead = files_of(dir + "/dead");
  const auto errors = lines_of(dead["errors.txt"]);
  EXPECT_EQ(errors.size(), 32u) << dead["errors.txt"];
  for (const std::string& line : errors)
    EXPECT_NE(line.find(" on 127.0.0.1: not done, exit status 255 (no results came back)"), std::string::npos) << line;
  EXPECT_EQ(dead["moments.txt"], lines_of(one.at("moments.txt"))[0] + "\n");
  EXPECT_EQ(dead.size(), 2u);
}

TEST(Examples, AJobArraysTasksMergeIntoTheResultsOfOneMachine) {
  const std::string dir = make_temp_dir();
  make_inputs(dir);
  ASSERT_EQ(batch(dir, "in one"), 1);
  // The three tasks of an array as Slurm starts them (its variables set), one
  // after the other; then the merge.
  for (int task = 0; task < 3; ++task)
    EXPECT_EQ(run_command("cd '" + dir + "' && " + environment() + "SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                          " SLURM_ARRAY_TASK_COUNT=3 SLURM_ARRAY_TASK_MIN=0 FOURIER_BATCH=" + kExamples +
                          "/fourier_batch.sh " + kExamples + "/fourier_batch.sbatch in array 2>/dev/null; echo $?"),
              "0\n")
        << task;
  EXPECT_EQ(run_command("cd '" + dir + "' && " + kExamples + "/fourier_batch.sbatch --merge array 2>&1; echo $?"),
            "fourier_batch.sbatch: some files were not done; see array/errors.txt\n1\n");
  EXPECT_EQ(files_of(dir + "/array"), files_of(dir + "/one"));
}

TEST(Examples, TheUserTaskIsListedAndReversesTheActiveMemory) {
  // A directory as the start command prepares it: settings, help and the task.
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  std::filesystem::copy(CORVANE_USER_TASK_EXAMPLE, dir + "/cxrevers.exe");
  // A ramp of 16 points: real parts 0..15, imaginary parts 100..115.
  std::string ramp = "TBRamp\n";
  ramp.push_back(16);
  ramp.push_back(0);
  for (int part = 0; part < 2; ++part)
    for (int i = 0; i < 16; ++i) {
      const double v = part * 100 + i;
      ramp.append(reinterpret_cast<const char*>(&v), 8);
    }
  write_file(dir + "/RAMP.ffd", ramp);

  // Both memories hold the ramp, memory 1 active; U lists the tasks ("?" is
  // proposed), then runs cxrevers; both memories are saved.
  ProgramRun run = run_program(dir, "-l",
                               "CLSM0RAMP<Enter>LSM1RAMP<Enter>SME"
                               "U<Enter><dump><Space>Ucxrevers<Enter>"
                               "CSSB0OUT0<Enter><Enter>SSB1OUT1<Enter><Enter>QPRY");
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto screens = run.screens();
  ASSERT_FALSE(screens.empty());
  std::string listing;
  for (const std::string& row : screens[0]) listing += row + "\n";
  EXPECT_NE(listing.find(" Available user tasks "), std::string::npos) << listing;
  EXPECT_NE(listing.find("cxrevers.exe"), std::string::npos) << listing;

  EXPECT_EQ(read_file(dir + "/OUT0.ffd"), ramp);  // the other memory is left alone
  std::string reversed = "TBREVERSED\n";
  reversed.push_back(16);
  reversed.push_back(0);
  for (int part = 0; part < 2; ++part)
    for (int i = 15; i >= 0; --i) {
      const double v = part * 100 + i;
      reversed.append(reinterpret_cast<const char*>(&v), 8);
    }
  EXPECT_EQ(read_file(dir + "/OUT1.ffd"), reversed);
}

}  // namespace
