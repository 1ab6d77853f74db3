// The .ffd forms through the workbench's own signal-file reader and writer, and
// the helpers every form shares: the extension test, whole-file reading and
// writing, and the description between code page 437 and UTF-8.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/session.h"
#include "files/signal_file.h"
#include "pc/codepage.h"
#include "pc/file_save.h"
#include "pc/file_read.h"
#include "signal_forms.h"

// Only the last dot counts, so "a.csv.npy" is a .npy. A dot before the last slash belongs to a
// directory: "run.csv/data" has no extension and gives unknown.
FileForm form_of_path(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileForm::unknown;
  std::string extension = path.substr(dot + 1);
  // Folds ASCII capitals by hand, independent of the locale, so "X.FFD" and "x.ffd" are the same
  // form.
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (extension == "ffd") return FileForm::ffd;
  if (extension == "csv") return FileForm::csv;
  if (extension == "wav") return FileForm::wav;
  if (extension == "npy") return FileForm::npy;
  return FileForm::unknown;
}

// The error pointer may be null when the caller wants no message. The descriptor is closed on both
// the success and the failure path after a successful open.
bool read_whole_file(const std::string& path, std::string* bytes, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  const bool read_all = pc::read_to_end(fd, bytes);
  // The message is built before close, which may overwrite errno and so lose the reason for the
  // failed read.
  if (!read_all && error) *error = "cannot read " + path + ": " + std::strerror(errno);
  close(fd);
  return read_all;
}

// Turns save_file's zero for success into true. It gives no message, so the CSV and .npy writers
// word their own.
bool write_whole_file(const std::string& path, const std::string& bytes) {
  // As the workbench saves: through a link, the file's permissions kept, a
  // failed write leaving the old file whole.
  return pc::save_file(path.c_str(), bytes.data(), bytes.size()) == 0;
}

std::string description_to_utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    char bytes[4];
    // The cast to uint8_t keeps bytes above 127 from becoming negative where char is signed. One
    // input byte can grow into several: 0x82, an e with an acute accent, becomes the two bytes C3
    // A9.
    out.append(bytes, static_cast<size_t>(pc::utf8_encode(pc::cp437_to_unicode(static_cast<uint8_t>(c)), bytes)));
  }
  return out;
}

std::string description_from_utf8(const std::string& utf8) {
  std::string out;
  // The limit of 19 counts code page bytes produced, not UTF-8 bytes read, so an accented letter
  // uses up one place although it takes two bytes of input. Longer text is cut at a whole
  // character.
  for (size_t i = 0; i < utf8.size() && out.size() < 19;) {
    char32_t u;
    i += static_cast<size_t>(pc::utf8_decode(utf8.data() + i, utf8.size() - i, &u));
    int code = pc::unicode_to_cp437(u);
    // A code of zero or below becomes '?'. This also keeps a NUL out of the description, where it
    // would end the text early once write_ffd passes it on as a C string.
    out.push_back(code > 0 ? static_cast<char>(code) : '?');
  }
  return out;
}

bool read_ffd(const std::string& path, Signal* signal, std::string* error) {
  // The reader fills a memory; the tool lends it arrays of a memory's size.
  static double re[kMaxPoints], im[kMaxPoints];
  struct stat info;
  // A directory is caught here to give its own reason. When stat itself fails, the path goes on to
  // the reader, whose result decides the message.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    *error = "cannot read " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  MemoryDescriptor descriptor{};
  std::memset(re, 0, sizeof re);
  std::memset(im, 0, sizeof im);
  const int result = read_signal_file(path.c_str(), SignalMemory{re, im, descriptor});
  if (result == kSignalNotOpened) {
    *error = "cannot open " + path;
    return false;
  }
  if (result == kSignalRefused) {
    *error = path + " cannot become a memory: its point count lies outside 0..1024, or its header is cut short";
    return false;
  }
  const int n = descriptor.nb_points;
  signal->domain = descriptor.domain;
  // The length is bounded by the array because a description that fills it completely may have no
  // terminating NUL.
  signal->description.assign(descriptor.description, strnlen(descriptor.description, sizeof descriptor.description));
  signal->re.assign(re, re + n);
  signal->im.assign(im, im + n);
  return true;
}

bool write_ffd(const std::string& path, const Signal& signal, bool ascii, std::string* error) {
  // This check must precede the cast to int16_t below, where 65537 points would wrap to a count of
  // 1.
  if (signal.re.size() > static_cast<size_t>(kMaxPoints)) {
    *error = "a memory holds at most 1024 points";
    return false;
  }
  MemoryDescriptor descriptor{};
  descriptor.domain = signal.domain;
  set_description(descriptor, signal.description.c_str());
  // The count comes from the real parts alone, so the imaginary parts must be equally many for the
  // writer to find a value for each point.
  descriptor.nb_points = static_cast<int16_t>(signal.re.size());
  if (write_signal_file(path.c_str(), ascii ? SignalFormat::ascii : SignalFormat::binary, descriptor,
                        signal.re.data(), signal.im.data()) != 0) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
