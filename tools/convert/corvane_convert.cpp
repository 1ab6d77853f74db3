// corvane-convert [OPTIONS] IN OUT: converts a signal between the workbench's
// .ffd files (either form) and CSV, WAV and NumPy .npy, each told by its
// extension. What cannot become a memory is refused and nothing is written.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/system_parameters.h"
#include "signal_forms.h"
#include "tool_answers.h"

namespace {

// Printed by --help on standard output; wrong command lines get only the short pointer in
// usage_error, on standard error. The ranges and defaults it promises are checked elsewhere, so a
// change in parse_arguments or sampling_rate needs the matching line here changed too.
const char kUsage[] =
    "Usage: corvane-convert [OPTIONS] IN OUT\n"
    "\n"
    "Converts one signal; each file's form is told by its extension:\n"
    "  .ffd  a workbench signal file, binary or ASCII (read: either; written: binary,\n"
    "        or ASCII with --ascii)\n"
    "  .csv  '#' header lines with the count, domain and description, then one line\n"
    "        per point: index,real,imaginary with 17 significant digits;\n"
    "        numpy.loadtxt(f, delimiter=\",\") and Octave's load read it. Read back:\n"
    "        commas or blanks between values; columns real / index,real /\n"
    "        index,real,imaginary\n"
    "  .wav  float samples holding the values unscaled: mono, the real part, or two\n"
    "        channels, real and imaginary (--stereo). Read back: one or two channels,\n"
    "        any sample format (integer samples as their integer values)\n"
    "  .npy  a one-dimensional NumPy complex128 array. Read back: complex or real\n"
    "        floats, shape (n,), (n,1), or (n,2) for real and imaginary columns\n"
    "A memory holds at most 1024 points: more points, more than two channels or a\n"
    ".ffd whose count lies outside 0..1024 are refused, and nothing is written.\n"
    "CSV keeps the count, the domain and the description; WAV and .npy the count.\n"
    "\n"
    "Options:\n"
    "  --ascii             write a .ffd in the ASCII form\n"
    "  --stereo            WAV: two channels, real and imaginary\n"
    "  --float32           WAV: 32-bit float samples (default 64-bit)\n"
    "  --rate HZ           WAV: the sampling rate\n"
    "  --settings FILE     WAV: take the rate from the generated length in this\n"
    "                      SYSPAR.FFT (default: ./SYSPAR.FFT when there is one;\n"
    "                      without any, 1024 Hz)\n"
    "  --domain T|F|-      the domain to write (default: the input's; T from a WAV\n"
    "                      or a .npy)\n"
    "  --description TEXT  the description to write (default: the input's; none\n"
    "                      from a WAV or a .npy)\n"
    "  --help              this text\n"
    "  --version           the program's name and version\n"
    "\n"
    "No environment variable is read.\n"
    "Exit status: 0 converted; 1 the input cannot be read or become a memory, or the\n"
    "output cannot be written; 2 a wrong command line.\n";

// What the command line asked for. An empty settings or domain means the option was not given,
// while the rate and the description need flags of their own.
struct Options {
  bool ascii = false;
  WavOptions wav;
  // Set only by --rate; it makes sampling_rate take wav.rate as it stands and skip the settings
  // file.
  bool rate_given = false;
  std::string settings;
  std::string domain;
  std::string description;
  // Tells --description "" (write an empty description) from no option at all (keep the input's).
  bool description_given = false;
  std::string in, out;
};

// Returns the exit status 2 so that a caller can report and leave in one statement.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "corvane-convert: %s\n(corvane-convert --help lists the forms and options)\n",
               message.c_str());
  return 2;
}

// The sampling rate of a WAV written: --rate, or the generated length of the
// settings file (the points of one generated second), or 1024 Hz; said on
// standard error either way. -1 when the settings file named by --settings
// cannot be read.
int sampling_rate(const Options& o) {
  if (o.rate_given) {
    std::fprintf(stderr, "corvane-convert: sampling rate %d Hz, as given\n", o.wav.rate);
    return o.wav.rate;
  }
  // Without --settings the default name is tried in the current directory, and there a missing or
  // unreadable file is no error.
  const std::string path = o.settings.empty() ? kSettingsFileName : o.settings;
  struct stat info;
  SystemParameters p{};
  // Existence is tested first, so read_parameters_file runs only on a path that stat can find.
  if (stat(path.c_str(), &info) == 0 && read_parameters_file(path.c_str(), p)) {
    const double length = p.generated_length;
    // The bounds keep the rounded value within int and at least 1, the same range --rate accepts.
    // NaN and infinities fall through to 1024 Hz.
    if (std::isfinite(length) && length >= 1.0 && length <= 1e9) {
      // Rounds to the nearest whole rate, halves away from zero: a length of 1000.5 gives 1001 Hz.
      const int rate = static_cast<int>(std::lround(length));
      std::fprintf(stderr, "corvane-convert: sampling rate %d Hz, the generated length in %s\n", rate,
                   path.c_str());
      return rate;
    }
    std::fprintf(stderr, "corvane-convert: sampling rate 1024 Hz (%s gives no generated length)\n",
                 path.c_str());
    return 1024;
  }
  // A settings file the user named and that cannot be read is an error, not a
  // silent 1024 Hz.
  if (!o.settings.empty()) return -1;
  std::fprintf(stderr, "corvane-convert: sampling rate 1024 Hz (no SYSPAR.FFT given)\n");
  return 1024;
}

// Hands the path to the reader of its form, which fills signal or, on failure, the error text. The
// unknown form returns false without a text, so main turns it away beforehand.
bool read_signal(const std::string& path, FileForm form, Signal* signal, std::string* error) {
  switch (form) {
    case FileForm::ffd: return read_ffd(path, signal, error);
    case FileForm::csv: return read_csv(path, signal, error);
    case FileForm::wav: return read_wav(path, signal, error);
    case FileForm::npy: return read_npy(path, signal, error);
    case FileForm::unknown: break;
  }
  return false;
}

// Returns -1 when the program should go on, otherwise the exit status to end with: 0 after the
// help text, 2 after a wrong command line. Options and file names may come in any order, and a
// repeated option takes its last value.
int parse_arguments(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not see
    // it again. It is taken even if it begins with a dash, which "--domain -" depends on.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--ascii") {
      o->ascii = true;
    } else if (a == "--stereo") {
      o->wav.stereo = true;
    } else if (a == "--float32") {
      o->wav.float32 = true;
    } else if (a == "--float64") {
      o->wav.float32 = false;
    } else if (a == "--rate") {
      char* end = nullptr;
      if (!value(&text)) return usage_error("--rate needs a number of samples a second");
      long rate = std::strtol(text.c_str(), &end, 10);
      // The whole text must be a number: "48000x" leaves end at the x and is refused. Empty text
      // yields 0 and fails the lower bound; a number too big for long is clamped by strtol and
      // fails the upper one.
      if (*end != '\0' || rate < 1 || rate > 1000000000) return usage_error("bad sampling rate '" + text + "'");
      o->wav.rate = static_cast<int>(rate);
      o->rate_given = true;
    } else if (a == "--settings") {
      if (!value(&o->settings)) return usage_error("--settings needs a file");
    } else if (a == "--domain") {
      if (!value(&o->domain) || (o->domain != "T" && o->domain != "F" && o->domain != "-"))
        return usage_error("--domain takes T, F or -");
    } else if (a == "--description") {
      if (!value(&o->description)) return usage_error("--description needs a text");
      o->description_given = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here, being one character long; it counts as a file name.
      return usage_error("unknown option " + a);
    } else if (o->in.empty()) {
      o->in = a;
    } else if (o->out.empty()) {
      o->out = a;
    } else {
      return usage_error("one input and one output, please");
    }
  }
  // The output name is filled only after the input name, so this one test covers both.
  if (o->out.empty()) return usage_error("name the file to read and the file to write");
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "corvane-convert", kUsage)) return 0;
  Options o;
  // Zero also ends the program, since --help met during parsing has already printed its text.
  if (int status = parse_arguments(argc, argv, &o); status >= 0) return status;
  // Both forms are settled before any file is opened, so a wrong extension on the output is
  // reported without reading the input.
  const FileForm in_form = form_of_path(o.in), out_form = form_of_path(o.out);
  if (in_form == FileForm::unknown) return usage_error(o.in + ": not .ffd, .csv, .wav or .npy");
  if (out_form == FileForm::unknown) return usage_error(o.out + ": not .ffd, .csv, .wav or .npy");

  Signal signal;
  std::string error;
  if (!read_signal(o.in, in_form, &signal, &error)) {
    std::fprintf(stderr, "corvane-convert: %s; nothing written\n", error.c_str());
    return 1;
  }
  // parse_arguments let through only T, F or -, so the first character is the whole value.
  if (!o.domain.empty()) signal.domain = o.domain[0];
  if (o.description_given) signal.description = description_from_utf8(o.description);

  bool written = false;
  switch (out_form) {
    case FileForm::ffd: written = write_ffd(o.out, signal, o.ascii, &error); break;
    case FileForm::csv: written = write_csv(o.out, signal, &error); break;
    case FileForm::npy: written = write_npy(o.out, signal, &error); break;
    case FileForm::wav: {
      // Worked out only for WAV output, so --rate and --settings have no effect on the other
      // forms.
      o.wav.rate = sampling_rate(o);
      if (o.wav.rate < 0) {
        std::fprintf(stderr, "corvane-convert: cannot read the settings file %s; nothing written\n",
                     o.settings.c_str());
        return 1;
      }
      bool imaginary = false;
      // One nonzero imaginary part is enough. Negative zero compares equal to 0.0 and does not
      // count, whereas a NaN does.
      for (double v : signal.im) imaginary = imaginary || v != 0.0;
      if (imaginary && !o.wav.stereo)
        std::fprintf(stderr, "corvane-convert: mono: the imaginary parts are left out (--stereo keeps them)\n");
      written = write_wav(o.out, signal, o.wav, &error);
      break;
    }
    case FileForm::unknown: break;
  }
  if (!written) {
    std::fprintf(stderr, "corvane-convert: %s; nothing written\n", error.c_str());
    return 1;
  }
  return 0;
}
