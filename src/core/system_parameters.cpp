// The settings record: its defaults, the repair of unsafe values at load, and
// reading and writing "SYSPAR.FFT" (saved as the user set the file up: through
// its link, with its permissions, atomically where its directory allows).
#include "core/system_parameters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "pc/file_save.h"

SystemParameters params;

namespace {

// The palette entries as 0x00BBGGRR with 6-bit components.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

constexpr uint32_t kColourSet[6] = {
    rgb(0x00, 0x00, 0x2A), rgb(0x3F, 0x3F, 0x15), rgb(0x15, 0x3F, 0x15),
    rgb(0x3F, 0x15, 0x15), rgb(0x15, 0x3F, 0x3F), rgb(0x3F, 0x15, 0x3F),
};
constexpr uint32_t kWhite = rgb(0x3F, 0x3F, 0x3F);

void set_text(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

int16_t clamp16(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace


bool set_help_path(SystemParameters& p, const char* prefix) {
  if (std::strlen(prefix) >= sizeof p.help_path) return false;
  set_text(p.help_path, sizeof p.help_path, prefix);
  return true;
}

bool set_user_task_path(SystemParameters& p, const char* prefix) {
  if (std::strlen(prefix) >= sizeof p.user_task_path) return false;
  set_text(p.user_task_path, sizeof p.user_task_path, prefix);
  return true;
}

static void fill_palette(PlotState& plot, int set) {
  for (int i = 0; i < 16; ++i) {
    uint32_t entry = kWhite;
    if (set == 0 && i < 6) entry = kColourSet[i];
    if (set != 0 && i == 0) entry = 0;
    plot.palette[i] = entry;
  }
}

void default_palette(int set) { fill_palette(params.plot, set); }

SystemParameters default_parameters() {
  SystemParameters p;
  std::memset(&p, 0, sizeof p);
  p.current_nb_points = 512;
  p.printer_type = 0;
  set_text(p.data_path, sizeof p.data_path, "");
  set_text(p.help_path, sizeof p.help_path, "");
  set_text(p.user_task_path, sizeof p.user_task_path, "");
  set_text(p.macro_path, sizeof p.macro_path, "");
  p.screen_mode = -3;
  p.text_rows = -1;
  p.window_scheme = -1;
  p.plot_scale = 'R';
  p.pattern1 = 'L';
  p.pattern2 = '-';
  p.first_point = 0;
  p.last_point = 511;
  p.signal_type = 1;
  p.noise_type = 1;
  p.window_type = 0;
  p.remove_dc = 0;
  p.signal_delay = 0.0;
  p.signal_duration = 1.0;
  p.noise_delay = 0.0;
  p.noise_duration = 1.0;
  p.sin1_frequency = 10.0;
  p.sin1_amplitude = 1.0;
  p.sin1_phase = 0.0;
  p.sin2_frequency = 50.0;
  p.sin2_amplitude = 0.5;
  p.square_frequency = 10.0;
  p.square_cyclic_ratio = 50.0;
  p.square_amplitude = 1.0;
  p.isine_max_frequency = 50.0;
  p.isine_amplitude = 1.0;
  p.isine_phase_position = 0.5;
  p.decay_time_constant = 0.1;
  p.decay_amplitude = 1.0;
  p.sawtooth_frequency = 10.0;
  p.sawtooth_amplitude = 1.0;
  p.sampling_jitter = 0.0;
  p.adc_bits = 0.0;
  p.noise_mean = 0.0;
  p.noise_sigma = 1.0;
  p.class_lower = -1.0;
  p.class_upper = 1.0;
  p.class_count = 20;
  p.baud_rate = 9600.0;
  p.wait_ticks = 5.0;
  p.generated_length = 512.0;
  p.signal_source = 1;
  p.adc_present = 0;
  p.plot.x_min = 0.0;
  p.plot.x_max = 1.0;
  p.plot.y_min = 0.0;
  p.plot.y_max = 1.0;
  p.plot.column_offset = 1.0;
  p.plot.row_offset = 1.0;
  p.plot.mode = -3;
  p.plot.rows = -1;
  fill_palette(p.plot, 0);
  return p;
}

void sanitize_parameters(SystemParameters& p) {
  // The point count: clamped into 8..1024, then down to a power of two.
  int16_t n = clamp16(p.current_nb_points, 8, 1024);
  int16_t power = 8;
  while (power * 2 <= n) power = static_cast<int16_t>(power * 2);
  p.current_nb_points = power;
  p.first_point = clamp16(p.first_point, 0, 1023);
  p.last_point = clamp16(p.last_point, 0, 1023);
  p.class_count = clamp16(p.class_count, 10, 1024);
  for (char* path : {p.data_path, p.help_path, p.user_task_path, p.macro_path})
    path[19] = '\0';  // a path without terminator is cut to 19 characters
}

static bool is_regular_file(const char* path) {
  struct stat status;
  return ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool read_parameters_file(const char* path, SystemParameters& p) {
  // Only a regular file (or a link to one) is a settings file: a directory
  // would read as an all-zero record, a FIFO would wait for ever. O_NONBLOCK
  // keeps an open from waiting should the name change in between.
  if (!is_regular_file(path)) return false;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return false;
  }
  std::memset(&p, 0, sizeof p);
  // A short file loads what it holds; the rest keeps its zero start value.
  char* bytes = reinterpret_cast<char*>(&p);
  size_t done = 0;
  while (done < sizeof p) {
    const ssize_t n = ::read(fd, bytes + done, sizeof p - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return true;
}

bool write_parameters_file(const char* path, const SystemParameters& p) {
  // Through a link, with the file's permissions kept; refused when the file
  // may not be written.
  return pc::save_file(path, &p, sizeof p) == 0;
}
