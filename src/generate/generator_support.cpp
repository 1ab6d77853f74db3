// Field making, validation functions and record set-up for the generator dialogs.
#include "generate/generator_support.h"

#include <cstring>

namespace {
constexpr int kEsc = 27;
// Last delay accepted, kept here because the duration check receives only its own field.
double accepted_delay = 0.0;

int check_letter(FieldHandle f, int key, const char* allowed) {
  if (key == kEsc) return kValidateAccept;
  char text[4] = {};
  f_getstring(f, text, sizeof text);
  // The empty text is ruled out first, since strchr would also find the terminator of `allowed`.
  if (text[0] != '\0' && text[1] == '\0' && std::strchr(allowed, text[0]) != nullptr) {
    return kValidateAccept;
  }
  return kValidateRefuse;
}
}  // namespace

FieldHandle append_field(WindowHandle w, int column, int row, const char* prompt,
                         const char* template_text, int character_class) {
  const FieldHandle f = create_field(prompt, template_text);
  f_range(f, character_class);
  f_append(w, column, row, f);
  return f;
}

void set_bounds(int index, double lower, double upper) {
  field_bounds.lower[index] = lower;
  field_bounds.upper[index] = upper;
}

int check_yes_no(FieldHandle f, int key) { return check_letter(f, key, "YNyn"); }
int check_uniform_gaussian(FieldHandle f, int key) { return check_letter(f, key, "UGug"); }

// Call before the gate's fields are checked, or the duration is measured against a delay left by
// an earlier form.
void begin_gate_checks(double delay) { accepted_delay = delay; }

int check_gate_delay(FieldHandle f, int key) {
  const int verdict = range_check(f, key);
  // The verdict is tested as a bit mask; a refused delay or Esc leaves the previous one in force.
  if (key != kEsc && (verdict & kValidateRefuse) == 0) accepted_delay = f_getfloat(f);
  return verdict;
}

int check_gate_duration(FieldHandle f, int key) {
  if (key == kEsc) return kValidateAccept;
  const int verdict = range_check(f, key);
  if ((verdict & kValidateRefuse) != 0) return verdict;
  // Delay and duration may reach 1.0 together: after a delay of 0.25, 0.75 passes and 0.8 is
  // refused.
  if (f_getfloat(f) + accepted_delay > 1.0) return kValidateRefuse;
  return verdict;
}

// `offset` counts bytes from the start of params and must be that of a double, as nothing here
// checks it.
double read_setting(size_t offset) {
  double value;
  std::memcpy(&value, reinterpret_cast<const char*>(&params) + offset, sizeof value);
  return value;
}

void write_setting(size_t offset, double value) {
  std::memcpy(reinterpret_cast<char*>(&params) + offset, &value, sizeof value);
}

int generation_count() {
  const int n = params.current_nb_points;
  if (n < 0) return 0;
  return n > kMaxPoints ? kMaxPoints : n;
}

// `n` must lie in 0..kMaxPoints, as generation_count returns it, because the loop does not check
// it. Points from `n` on keep their old values.
void begin_record(SignalMemory m, int n, const char* description) {
  params.generated_length = n;
  for (int i = 0; i < n; ++i) {
    m.re[i] = 0.0;
    m.im[i] = 0.0;
  }
  m.descriptor.nb_points = static_cast<int16_t>(n);
  set_description(m.descriptor, description);
  m.descriptor.domain = 'T';
}
