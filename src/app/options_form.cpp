// The "Default options" form: the general settings of the settings record,
// checked field by field (a power of two for the points, fixed lists for the plot
// screen mode and text rows, bounds for the rest) and read back with the rules
// for "best available" (0 shown, -3 and -1 stored) and the plot range.
#include <cstring>

#include "app/options.h"
#include "automation/error_box.h"
#include "core/system_parameters.h"
#include "ui/form.h"
#include "ui/window.h"

void (*graphic_colour_setup)() = nullptr;

namespace {

enum OptionField { kPoints, kPrinter, kScreenMode, kTextRows, kScheme, kNumericFields };

struct Bounds {
  int lower, upper;
};
constexpr Bounds kBounds[kNumericFields] = {{8, 1024}, {0, 1}, {0, 18}, {0, 60}, {-1, 16}};

// Any power of two a 16-bit field can hold: 2048 is one, and the range check
// refuses it without the power-of-two message.
bool is_power_of_two(int value) {
  for (int power = 0; power <= 14; ++power)
    if (value == (1 << power)) return true;
  return false;
}

bool one_of(int value, const int (&allowed)[4]) {
  for (int a : allowed)
    if (value == a) return true;
  return false;
}

// The test every numeric option passes: while the form runs against the shared
// field bounds table, at read-back against the form's own bounds.
bool option_acceptable(int index, int value, bool from_table) {
  const double lower = from_table ? field_bounds.lower[index] : kBounds[index].lower;
  const double upper = from_table ? field_bounds.upper[index] : kBounds[index].upper;
  switch (index) {
    case kScreenMode: return one_of(value, {0, 6, 16, 18});
    case kTextRows: return one_of(value, {0, 25, 30, 60});
    case kPoints:
      if (!is_power_of_two(value)) return false;
      [[fallthrough]];
    default:
      return value >= lower && value <= upper;
  }
}

int check_option(FieldHandle f, int key) {
  if (key == 27) return kValidateAccept;
  const int index = field_index(f);
  if (index < 0 || index >= kNumericFields) return kValidateAccept;
  const int value = f_getint(f);
  if (index == kPoints && !is_power_of_two(value)) {
    // Asked after Esc, the form is already gone from the user's hands: no box.
    if (key == kEscapeCheckKey) return kValidateRefuse;
    report_error(25, "Invalid value ! Must be a power of 2 !");
    return kValidateRefuse | kValidateRedraw;
  }
  // The redraw shows the last character typed, which stays in the refused field.
  return option_acceptable(index, value, true) ? kValidateAccept : kValidateRefuse | kValidateRedraw;
}

FieldHandle add_field(WindowHandle w, int row, const char* prompt, const char* template_text,
                      int character_class) {
  FieldHandle f = create_field(prompt, template_text);
  if (f == kNoField) return kNoField;
  f_range(f, character_class);
  f_append(w, 1, row, f);
  return f;
}

FieldHandle add_number(WindowHandle w, int row, const char* prompt, const char* template_text,
                       int value, int sign) {
  FieldHandle f = add_field(w, row, prompt, template_text, kClassDigits);
  if (f == kNoField) return kNoField;
  f_setint(f, value, kEnable, sign, 0);
  f_validate(f, check_option, 0);
  return f;
}

FieldHandle add_path(WindowHandle w, int row, const char* prompt, const char* path) {
  FieldHandle f = add_field(w, row, prompt, "___________________", kClassPrintable);
  if (f != kNoField) f_setbuffer(f, path);
  return f;
}

void read_path(FieldHandle f, char (&path)[20]) {
  if (f == kNoField) return;
  char text[32] = "";
  f_getstring(f, text, sizeof text);
  std::strncpy(path, text, sizeof path - 1);
  path[sizeof path - 1] = '\0';
}

// A value the form let through unchecked (Esc ends the form at once) is not
// stored: the setting keeps its value, so no later operation sees, say, 2048 points.
bool read_number(FieldHandle f, int index, int* value) {
  if (f == kNoField) return false;
  const int v = f_getint(f);
  if (!option_acceptable(index, v, false)) return false;
  *value = v;
  return true;
}

}  // namespace

void options_form() {
  WindowHandle w = w_open(14, 5, 51, 15);
  if (w == kNoWindow) return;
  w_umessage(w, " Default options ");

  FieldHandle numbers[kNumericFields];
  numbers[kPoints] = add_number(w, 1, "Nb of points [ 8 - 1024 ]   ", "____", params.current_nb_points,
                                kDisable);
  numbers[kPrinter] = add_number(w, 2, "Printer type [ 0,1 ]        ", "_", params.printer_type, kDisable);
  numbers[kScreenMode] = add_number(w, 4, "Screen mode  [0, 6, 16, 18] ", "___",
                                    params.screen_mode < 0 ? 0 : params.screen_mode, kDisable);
  numbers[kTextRows] = add_number(w, 5, "Nb of textrows [0,25,30,60] ", "___",
                                  params.text_rows < 0 ? 0 : params.text_rows, kDisable);
  numbers[kScheme] = add_number(w, 6, "Window scheme  [ -1 - 16 ]  ", "__", params.window_scheme, kEnable);
  FieldHandle data = add_path(w, 8, "Datafile path               ", params.data_path);
  FieldHandle help = add_path(w, 9, "Helpfile path               ", params.help_path);
  FieldHandle macros = add_path(w, 10, "Macros file path            ", params.macro_path);
  FieldHandle tasks = add_path(w, 11, "Usertasks path              ", params.user_task_path);
  FieldHandle graphics = add_field(w, 13, "Edit Graphical Parameters  [ Y/N ]  ", "_", kClassPrintable);
  if (graphics != kNoField) f_setbuffer(graphics, "N");

  for (int i = 0; i < kNumericFields; ++i) {
    field_bounds.lower[i] = kBounds[i].lower;
    field_bounds.upper[i] = kBounds[i].upper;
  }
  f_batch(w, kNoField);

  int value = 0;
  if (read_number(numbers[kPoints], kPoints, &value)) {
    params.current_nb_points = static_cast<int16_t>(value);
    // The plot range follows a shorter signal (a last index of n or more lies beyond it).
    if (params.current_nb_points <= params.last_point) {
      params.first_point = 0;
      params.last_point = static_cast<int16_t>(params.current_nb_points - 1);
    }
  }
  if (read_number(numbers[kPrinter], kPrinter, &value)) params.printer_type = static_cast<int16_t>(value);
  if (read_number(numbers[kScreenMode], kScreenMode, &value))
    params.screen_mode = static_cast<int16_t>(value == 0 ? -3 : value);
  if (read_number(numbers[kTextRows], kTextRows, &value))
    params.text_rows = static_cast<int16_t>(value == 0 ? -1 : value);
  if (read_number(numbers[kScheme], kScheme, &value)) {
    params.window_scheme = static_cast<int16_t>(value);
    // Scheme 0 takes effect at the next start; -1 leaves the colours alone.
    if (value > 0) d_setscheme(value);
  }
  read_path(data, params.data_path);
  read_path(help, params.help_path);
  read_path(macros, params.macro_path);
  read_path(tasks, params.user_task_path);

  char answer[4] = "";
  if (graphics != kNoField) f_getstring(graphics, answer, sizeof answer);
  w_close(w);
  if ((answer[0] == 'Y' || answer[0] == 'y') && graphic_colour_setup) graphic_colour_setup();
}
