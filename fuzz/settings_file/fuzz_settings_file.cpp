// Fuzzes the settings file: SYSPAR.FFT read and repaired as at start, used as
// the start uses it (its colour scheme, the status screen), then saved and read
// back byte for byte; the repair must leave every value a later operation
// indexes with inside its range, and a second repair must change nothing.
#include <cstring>

#include "core/system_parameters.h"
#include "core/status_screen.h"
#include "fuzz_support.h"
#include "ui/window.h"

namespace {

bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InScratchDirectory scratch;
  fuzz::write_input(kSettingsFileName, data, size);
  fuzz::fresh_workbench("");
  fuzz::check(read_parameters_file(kSettingsFileName, params), "a regular file reads");
  sanitize_parameters(params);
  const SystemParameters& p = params;
  fuzz::check(power_of_two(p.current_nb_points) && p.current_nb_points >= 8 && p.current_nb_points <= 1024,
              "the point count is a power of two in 8..1024");
  fuzz::check(p.first_point >= 0 && p.first_point <= 1023 && p.last_point >= 0 && p.last_point <= 1023,
              "the plotted points lie in the memory");
  fuzz::check(p.class_count >= 10 && p.class_count <= 1024, "the class count is in 10..1024");
  for (const char* path : {p.data_path, p.help_path, p.user_task_path, p.macro_path})
    fuzz::check(strnlen(path, 20) <= 19, "every path is terminated");
  SystemParameters repaired = p;
  sanitize_parameters(repaired);
  fuzz::check(std::memcmp(&repaired, &p, sizeof p) == 0, "the repair is stable");

  if (p.window_scheme >= 0) d_setscheme(p.window_scheme);
  draw_status_screen();

  fuzz::check(write_parameters_file("SAVED.FFT", p), "the save succeeds");
  SystemParameters back = default_parameters();
  fuzz::check(read_parameters_file("SAVED.FFT", back), "the saved file reads");
  fuzz::check(std::memcmp(&back, &p, sizeof p) == 0, "the save keeps every byte");
  return 0;
}
