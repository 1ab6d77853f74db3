// Convolution, deconvolution, cross-correlation and autocorrelation: both
// memories are taken to the frequency domain with the transform, combined
// point by point into the active memory, and transformed back.
#include "analysis/convolution.h"

#include <cctype>
#include <cmath>

#include "analysis/arithmetic.h"
#include "analysis/fft.h"
#include "analysis/memory_access.h"
#include "analysis/pointwise.h"
#include "automation/error_box.h"
#include "core/session.h"
#include "ui/form.h"
#include "ui/window.h"

namespace {

// Lives for the run of the program; not persisted.
char remembered_answer = 'N';

void report_transform_failure() { report_error(20, "Error occured in FFT.", "Processing cancelled !"); }

// Transforms both memories in one direction; true when both succeeded.
// The count is memory 0's own, unclamped: the transform refuses a bad one.
bool transform_both(int16_t count, int16_t direction) {
  SignalMemory m0 = memory(0), m1 = memory(1);
  int codes = fft(count, direction, m0.re, m0.im);  // memory 0 first, then memory 1, always both
  codes += fft(count, direction, m1.re, m1.im);
  if (codes != 0) {
    report_transform_failure();
    return false;
  }
  return true;
}

// The frame the three two-memory operations share.
void combine_through_spectra(PointCombination combination, const char* description) {
  if (check_compatible() != 0) return;
  const int active = active_index();
  const int16_t n = memory_blocks.descriptor[0].nb_points;
  const int count = clamp_count(n);
  const bool in_time = memory_blocks.descriptor[0].domain == 'T';
  if (in_time && !transform_both(n, kForward)) return;
  SignalMemory m0 = memory(0), m1 = memory(1), target = memory(active);
  combine_points(combination, count, m0.re, m0.im, m1.re, m1.im, target.re, target.im);
  if (in_time && !transform_both(n, kInverse)) return;
  set_result_description(description);
}

// The normalisation dialog; false when its window cannot be opened.
bool ask_normalisation() {
  const WindowHandle w = w_open(23, 7, 32, 3);
  if (w == kNoWindow) return false;
  const FieldHandle f = create_field("Normalize result ? [ Y,N ]  ", "_");
  f_range(f, kClassLetters);
  f_append(w, 1, 1, f);
  const char shown[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(remembered_answer))), '\0'};
  f_setbuffer(f, shown);
  f_batch(w, kNoField);  // the ending key does not matter
  char answer[4] = {};
  f_getstring(f, answer, sizeof answer);
  // An empty field (nothing a letter field can really hold) keeps the last answer.
  if (answer[0] != '\0') remembered_answer = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
  w_close(w);
  return true;
}

}  // namespace

void convolution() { combine_through_spectra(PointCombination::kMul, "CONVOL [0] WITH [1]"); }
void deconvolution() { combine_through_spectra(PointCombination::kDiv, "DECONV : [0] BY [1]"); }
void cross_correlation() { combine_through_spectra(PointCombination::kConjMul, "CROSSCOR [0] BY [1]"); }

void autocorrelation() {
  const int active = active_index();
  SignalMemory m = memory(active);
  const int16_t n = m.descriptor.nb_points;
  const int count = clamp_count(n);
  const bool in_time = m.descriptor.domain == 'T';
  if (!ask_normalisation()) return;
  if (in_time && fft(n, kForward, m.re, m.im) != 0) {
    report_transform_failure();
    return;
  }
  for (int i = 0; i < count; ++i) {
    m.re[i] = m.re[i] * m.re[i] + m.im[i] * m.im[i];
    m.im[i] = 0.0;
  }
  if (remembered_answer == 'Y') {
    for (int i = 0; i < count; ++i) m.re[i] = std::sqrt(m.re[i]);
  }
  if (in_time && fft(n, kInverse, m.re, m.im) != 0) {
    report_transform_failure();
    return;
  }
  set_result_description("AUTOCORRELATION");
}

char normalisation_answer() { return remembered_answer; }

void reset_normalisation_answer() { remembered_answer = 'N'; }
