// The noise generation operation: the noise form (distribution, gate, mean,
// sigma), then uniform or Gaussian noise written into the active memory.
#include "core/session.h"
#include "core/system_parameters.h"
#include "generate/generator.h"
#include "generate/generator_support.h"
#include "generate/noise_synthesis.h"
#include "ui/form.h"
#include "ui/window.h"

namespace {

// The noise form; every field is read back whatever key ended it.
void run_noise_form() {
  const WindowHandle w = w_open(10, 7, 50, 9);
  if (w == kNoWindow) return;
  w_umessage(w, " Noise generator ");

  const FieldHandle type =
      append_field(w, 1, 1, "Distribution type [ (U)niform, (G)aussian ]  ", "_", 1);
  f_setbuffer(type, params.noise_type == kUniformNoise ? "U" : "G");
  f_validate(type, check_uniform_gaussian, 0);
  const FieldHandle delay =
      append_field(w, 1, 3, "Noise delay    [ 0 - 1 ]          ", "    _.___  ", 4);
  f_setfloat(delay, params.noise_delay, kEnable, kDisable);
  f_validate(delay, check_gate_delay, 0);
  const FieldHandle duration =
      append_field(w, 1, 4, "Noise duration [ 0 - 1 ]          ", "    _.___  ", 4);
  f_setfloat(duration, params.noise_duration, kEnable, kDisable);
  f_validate(duration, check_gate_duration, 0);
  const FieldHandle mean =
      append_field(w, 1, 6, "Mean value [ -1000 - 1000 ]       ", "_____.___ V", 4);
  f_setfloat(mean, params.noise_mean, kEnable, kEnable);
  f_validate(mean, range_check, 0);
  const FieldHandle sigma =
      append_field(w, 1, 7, "Sigma or range [ 0 - 1000 ]       ", " ____.___ V", 4);
  f_setfloat(sigma, params.noise_sigma, kEnable, kDisable);
  f_validate(sigma, range_check, 0);

  set_bounds(0, 0.0, 0.0);  // the letter answer: checked by its letters
  set_bounds(1, 0.0, 1.0);
  set_bounds(2, 0.0, 1.0);
  set_bounds(3, -1000.0, 1000.0);
  set_bounds(4, 0.0, 1000.0);
  begin_gate_checks(params.noise_delay);

  f_batch(w, kNoField);

  char answer[4] = {};
  f_getstring(type, answer, sizeof answer);
  params.noise_type = (answer[0] == 'U' || answer[0] == 'u') ? kUniformNoise : kGaussianNoise;
  // Esc after a refused duration leaves the duration it opened with beside a
  // new delay: a gate that ends beyond the record is no setting to keep, so
  // both go back to what the form opened with.
  const double opened_delay = params.noise_delay, opened_duration = params.noise_duration;
  params.noise_delay = f_getfloat(delay);
  params.noise_duration = f_getfloat(duration);
  if (params.noise_delay + params.noise_duration > 1.0) {
    params.noise_delay = opened_delay;
    params.noise_duration = opened_duration;
  }
  params.noise_mean = f_getfloat(mean);
  params.noise_sigma = f_getfloat(sigma);
  w_close(w);
}

}  // namespace

void generate_noise() {
  const int active = session.active_memory;
  run_noise_form();
  const int n = generation_count();
  SignalMemory m = memory(active);
  // Comes after the form so that the description matches the type just chosen; it also clears im,
  // which the synthesis does not write.
  begin_record(m, n, noise_description(params.noise_type));
  // With 512 points, delay 0.25 and duration 0.5, the noise fills points 128 to 383 and the others
  // are zero.
  synthesize_noise(params, n, m.re);
}
