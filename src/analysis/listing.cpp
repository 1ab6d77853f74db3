// The memory listing and the point editor. Both start with the first-point
// dialog, whose accepted range is 0 .. n-1 for the active memory's n points.
#include "analysis/listing.h"

#include <cmath>
#include <string>

#include "analysis/arithmetic.h"
#include "analysis/memory_access.h"
#include "core/session.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

// The first-point dialog; false when its window cannot be opened. After Esc
// the value in the field is used when the range accepts it (a refused one gives
// way to the 0 shown); with no point at all even 0 lies outside 0..n-1 and
// simply selects no point. A negative value is taken as 0.
bool ask_first_point(int count, int* first) {
  const WindowHandle w = w_open(19, 7, 42, 3);
  if (w == kNoWindow) return false;
  const FieldHandle f = create_field("First point to print [ 0 - 1023 ]  ", "____");
  f_range(f, kClassDigits);
  f_append(w, 1, 1, f);
  f_setint(f, 0, kEnable, kDisable, 0);
  field_bounds.lower[0] = 0.0;
  field_bounds.upper[0] = count - 1.0;
  f_validate(f, range_check, 0);
  f_batch(w, kNoField);  // the ending key does not matter
  const int value = f_getint(f);
  *first = value < 0 ? 0 : value;
  w_close(w);
  return true;
}

// The text a field shows, to tell afterwards whether the user changed it.
std::string field_text(FieldHandle f) {
  char text[32] = "";
  f_getstring(f, text, sizeof text);
  return text;
}

// The value of a part after its window: the typed one, or, when the field shows
// what it showed at the start, the part itself to the last bit (the field's
// fifteen places cannot hold 1e12 or the digits of 1/3).
double edited_value(FieldHandle f, const std::string& shown, double value) {
  return field_text(f) == shown ? value : f_getfloat(f);
}

// One point window of the editor: false when the window cannot be opened;
// *stop is set when the user left it with Esc (the point is then unchanged).
bool edit_point(SignalMemory& m, int i, bool* stop) {
  const WindowHandle w = w_open(20, 7, 40, 5);
  if (w == kNoWindow) return false;
  w_umessage(w, " Edition of signal memory ");
  w_poscurs(w, 1, 1);
  w_printf(w, "Value for point #%04d", i);
  const FieldHandle real_part = create_field("Real      part ", "________.______");
  f_range(real_part, kClassDigits);
  f_append(w, 7, 2, real_part);
  f_setfloat(real_part, m.re[i], kEnable, kEnable);
  const FieldHandle imaginary_part = create_field("Imaginary part ", "________.______");
  f_range(imaginary_part, kClassDigits);
  f_append(w, 7, 3, imaginary_part);
  f_setfloat(imaginary_part, m.im[i], kEnable, kEnable);
  const std::string real_shown = field_text(real_part);
  const std::string imaginary_shown = field_text(imaginary_part);
  const int ending = f_batch(w, kNoField);
  // A form that could not run (-1) is treated like Esc: nothing was typed.
  *stop = ending == key::kEsc || ending == -1;
  if (!*stop) {
    m.re[i] = edited_value(real_part, real_shown, m.re[i]);
    m.im[i] = edited_value(imaginary_part, imaginary_shown, m.im[i]);
  }
  w_close(w);
  return true;
}

}  // namespace

void print_memory() {
  const int active = active_index();
  SignalMemory m = memory(active);
  const int count = point_count(active);
  int first = 0;
  if (!ask_first_point(count, &first)) return;
  clear_screen();
  for (int i = first; i < count; ++i) {
    if (i % 20 == 19) {
      set_cursor(25, 1);
      con_print("Strike any key to continue , or / to abort ....");
      if (k_getkey() == '/') break;
      clear_screen();
    }
    con_printf("\n#%5d Real = %+1.4le Imag = %+1.4le Mod  = %+1.4le", i, m.re[i], m.im[i],
               std::hypot(m.re[i], m.im[i]));
  }
  set_cursor(25, 1);
  con_print("Strike any key to continue ....                            ");
  k_getkey();
}

void edit_memory() {
  const int active = active_index();
  SignalMemory m = memory(active);
  const int count = point_count(active);
  int first = 0;
  if (!ask_first_point(count, &first)) return;
  clear_screen();
  for (int i = first; i < count; ++i) {
    bool stop = false;
    if (!edit_point(m, i, &stop)) return;  // no description when a window fails
    if (stop) break;
  }
  set_result_description("");
}
