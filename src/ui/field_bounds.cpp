// The shared field bounds table and the range check the dialogs install as the
// validation function of their numeric fields, and the dialogs' way of making a
// field (created with the start-clear flag set).
#include "ui/form.h"
#include "ui/form_internal.h"

FieldBounds field_bounds{};

FieldHandle create_field(const char* prompt, const char* template_text) {
  FieldHandle f = f_create(prompt, template_text);
  if (f != kNoField) f_startclear(f, 1);
  return f;
}

int field_index(FieldHandle f) {
  WindowHandle w = f_current_window();
  if (w == kNoWindow) {
    // Outside a running form, the field's own window.
    const form_detail::Field* record = form_detail::find_field(f);
    if (record == nullptr) return -1;
    w = record->owner;
  }
  const auto& list = form_detail::window_fields(w);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == f) return static_cast<int>(i);
  return -1;
}

bool in_bounds(FieldHandle f) {
  int index = field_index(f);
  double value = f_getfloat(f);
  // A field without an entry in the table (not in the form, or past its room) has no bounds.
  if (index < 0 || index >= kMaxBoundedFields) return true;
  return !(value > field_bounds.upper[index] || value < field_bounds.lower[index]);
}

int range_check(FieldHandle f, int key) {
  if (key == 27) return kValidateAccept;
  return in_bounds(f) ? kValidateAccept : kValidateRefuse;
}
