// Memory arithmetic and the complex operators: ADD, SUB, MUL, DIV between the
// memories, FACTOR with its dialog, the compatibility check, and the complex
// operator submenu working on the active memory.
#include "analysis/arithmetic.h"

#include "analysis/memory_access.h"
#include "analysis/pointwise.h"
#include "automation/error_box.h"
#include "core/session.h"
#include "core/status_screen.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

// Point-by-point arithmetic on the two signal memories, the result overwriting the active one. The
// two-memory commands share one path: compatibility check, combination, new description; a failed
// check leaves the data and description as they were. FACTOR and the operator submenu instead work
// in place on the active memory, and both get their multiplier from the same dialog. The active
// index decides where results go, so it is read before the data is touched.
int check_compatible() {
  const MemoryDescriptor& d0 = memory_blocks.descriptor[0];
  const MemoryDescriptor& d1 = memory_blocks.descriptor[1];
  int failures = 0;
  if (d1.nb_points != d0.nb_points) {
    report_error(21, "Spectra sizes are not compatible !");
    ++failures;
  }
  if (d1.domain != d0.domain) {
    report_error(21, "Spectra domains are not compatible !");
    ++failures;
  }
  return failures;
}

void set_result_description(const char* text) {
  set_description(memory(active_index()).descriptor, text);
}

namespace {

// The frame of the two-memory operations: check, combine [0] with [1] into
// the active memory, describe. Returns the combination's skipped points.
int combine_memories(PointCombination combination, const char* description) {
  // An incompatible pair also gives 0, the same value as a combination that skipped no point.
  if (check_compatible() != 0) return 0;
  const int active = active_index();
  const int count = point_count(0);
  // The target is the same storage as m0 or m1, so one operand is lost once the combination has
  // run.
  SignalMemory m0 = memory(0), m1 = memory(1), target = memory(active);
  const int skipped =
      combine_points(combination, count, m0.re, m0.im, m1.re, m1.im, target.re, target.im);
  set_result_description(description);
  return skipped;
}

}  // namespace

void memory_add() { combine_memories(PointCombination::kAdd, "ADD : [0] + [1]"); }
void memory_sub() { combine_memories(PointCombination::kSub, "SUB : [0] - [1]"); }
void memory_mul() { combine_memories(PointCombination::kMul, "MUL : [0] * [1]"); }
int memory_div() { return combine_memories(PointCombination::kDiv, "DIV : [0] / [1]"); }

bool ask_scale_factor(double* factor) {
  const WindowHandle w = w_open(15, 7, 50, 3);
  if (w == kNoWindow) return false;
  const FieldHandle f = create_field("Scale factor [ -10000 - +10000 ]  ", "______.______");
  f_range(f, kClassDigits);
  f_append(w, 1, 1, f);
  f_setfloat(f, 1.0, kEnable, kEnable);
  // The bounds are shared globals, so they are set for this field before f_batch runs the dialog.
  field_bounds.lower[0] = -10000.0;
  field_bounds.upper[0] = 10000.0;
  f_validate(f, range_check, 0);
  f_batch(w, kNoField);  // the ending key does not matter: the field's value is used
  *factor = f_getfloat(f);
  w_close(w);
  return true;
}

void memory_factor() {
  const int active = active_index();
  double factor = 1.0;
  // Without a factor, both the samples and the description stay as they were.
  if (!ask_scale_factor(&factor)) return;
  SignalMemory m = memory(active);
  const int count = point_count(active);
  for (int i = 0; i < count; ++i) {
    m.re[i] *= factor;
    m.im[i] *= factor;
  }
  set_result_description("FACTOR");
}

void complex_op(int key, int16_t count) {
  const int active = active_index();
  double factor = 1.0;
  if (key == 'F' && !ask_scale_factor(&factor)) return;
  // The operand order follows the active memory: with 1 active, a is [1] and b is [0], whereas SUB
  // and DIV always start from [0].
  SignalMemory a = memory(active), b = memory(1 - active);
  const int n = clamp_count(count);
  for (int i = 0; i < n; ++i) {
    // Both parts are computed before either is stored, so the new real part cannot leak into the
    // imaginary one.
    const Complex r = apply_complex_operator(key, {a.re[i], a.im[i]}, {b.re[i], b.im[i]}, factor);
    a.re[i] = r.re;
    a.im[i] = r.im;
  }
}

void complex_operator_menu() {
  static const char* const kTexts[] = {
      "Select the complex operator :\n",
      "\n(A)dd  (S)ubstract  multipl(Y)  (D)ivide  (F)actor",
      "\n(R)eal_part  (I)maginary_part  (C)onjugate",
      "\nm(O)dulus  ar(G)ument  (P)olar  car(T)esian",
  };
  for (;;) {
    show_menu(kTexts, 4);
    const uint16_t k = to_upper_key(k_getkey());
    if (k == ' ') break;
    if (is_complex_operator(k)) {
      // Each operator works on the result of the one before: A pressed twice adds the other memory
      // twice.
      complex_op(k, memory(active_index()).descriptor.nb_points);
    } else {
      con_print("\a");
    }
  }
  set_result_description("COMPLEX OP");
}
