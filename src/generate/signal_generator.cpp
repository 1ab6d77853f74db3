// The signal generation operation: the general parameters form (converter
// bits, jitter, gate, DC removal, window, signal type), the form of the chosen
// signal type, then the computation into the active memory.
#include <cstddef>

#include "core/session.h"
#include "core/system_parameters.h"
#include "generate/generator.h"
#include "generate/generator_support.h"
#include "generate/signal_synthesis.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/window.h"

namespace {

constexpr int kEsc = 27;

// The general parameters form; false when it ended with Esc. Every field is
// read back whatever key ended it.
bool run_general_form() {
  const WindowHandle w = w_open(3, 3, 70, 10);
  // The caller takes this like an Esc: no second form, and the computation runs on the settings
  // already stored.
  if (w == kNoWindow) return false;
  w_umessage(w, " Signal general parameters ");
  w_putsat(w, 3, 1, "Signals :       Windows :");
  static const char* const kLegend[] = {
      "1 Dual_sinus      Hanning", "2 Square_wave     Hamming", "3 Cardinal_sin    Bartlett",
      "4 Integral_sin    Blackmann", "5 Calib_ADC", "6 Decay_exponetial", "7 Sawtooth",
  };
  for (int k = 0; k < 7; ++k) w_putsat(w, 1, 2 + k, kLegend[k]);

  // The bit count is a double and feeds pow(2, bits) in quantise: 8 bits give a step of the
  // signal's range / 257. A count of 0 skips the quantisation altogether.
  const FieldHandle bits = append_field(w, 33, 1, "ADC Nb of bits [ 0 - 19 ]    ", "___._", 4);
  f_setfloat(bits, params.adc_bits, kEnable, kDisable);
  f_validate(bits, range_check, 0);
  // The jitter scales a normal deviate by jitter / 50, in points: 25 shifts a sample by half a
  // point per unit of deviate, 100 by two points.
  const FieldHandle jitter = append_field(w, 33, 2, "Sampling jitter [ 0 - 100 ]  ", "___._", 4);
  f_setfloat(jitter, params.sampling_jitter, kEnable, kDisable);
  f_validate(jitter, range_check, 0);
  const FieldHandle delay = append_field(w, 33, 4, "Signal delay     [ 0 - 1 ]   ", "_.___", 4);
  f_setfloat(delay, params.signal_delay, kEnable, kDisable);
  f_validate(delay, check_gate_delay, 0);
  const FieldHandle duration = append_field(w, 33, 5, "Signal duration  [ 0 - 1 ]   ", "_.___", 4);
  f_setfloat(duration, params.signal_duration, kEnable, kDisable);
  f_validate(duration, check_gate_duration, 0);
  const FieldHandle dc = append_field(w, 33, 6, "Remove DC_compo.   [ Y,N ]   ", "_", 2);
  f_setbuffer(dc, params.remove_dc == 1 ? "Y" : "N");
  f_validate(dc, check_yes_no, 0);
  const FieldHandle window = append_field(w, 33, 7, "Window type      [ 0 - 4 ]   ", "_", 4);
  f_setint(window, params.window_type, kEnable, kDisable, 0);
  f_validate(window, range_check, 0);
  const FieldHandle type = append_field(w, 33, 8, "Signal type      [ 0 - 7 ]   ", "_", 4);
  f_setint(type, params.signal_type, kEnable, kDisable, 0);
  f_validate(type, range_check, 0);
  // Typing the type digit does not end the form: Enter accepts everything.
  f_return(type, 1);

  // Indices 0 to 6 are the fields in the order they were appended above; a field inserted among
  // them shifts every later index.
  set_bounds(0, 0.0, 19.0);
  set_bounds(1, 0.0, 100.0);
  set_bounds(2, 0.0, 1.0);
  set_bounds(3, 0.0, 1.0);
  set_bounds(4, 0.0, 0.0);  // the Y/N answer: checked by its letters
  set_bounds(5, 0.0, 4.0);
  set_bounds(6, 0.0, 7.0);
  // The duration check adds the last accepted delay, so it must know the stored one in case the
  // user goes to the duration without accepting a delay first.
  begin_gate_checks(params.signal_delay);

  const int key = f_batch(w, type);

  params.adc_bits = f_getfloat(bits);
  // Without a converter (0 bits) the jitter typed is dropped and 0 is stored. The samples then
  // fall exactly on their points and the computation draws nothing from the random source.
  params.sampling_jitter = params.adc_bits == 0.0 ? 0.0 : f_getfloat(jitter);
  params.signal_delay = f_getfloat(delay);
  params.signal_duration = f_getfloat(duration);
  char answer[4] = {};
  f_getstring(dc, answer, sizeof answer);
  // Any answer other than Y or y stores 0; synthesize_signal removes the mean only when this is
  // exactly 1.
  params.remove_dc = (answer[0] == 'Y' || answer[0] == 'y') ? 1 : 0;
  params.window_type = static_cast<int16_t>(f_getint(window));
  params.signal_type = static_cast<int16_t>(f_getint(type));
  w_close(w);
  // Esc does not undo the values stored above; it only makes generate_signal skip the form of the
  // signal type.
  return key != kEsc;
}

// One row of a parameter form as data. run_signal_form creates the field, loads it, checks it and
// stores it from this record alone, so a new parameter needs a table row and no further form code.
struct SignalField {
  int column, row;
  const char* prompt;
  const char* template_text;
  size_t setting;  // offset of the double in the settings record
  double lower, upper;
  // Passed to f_setfloat as its last argument; true in the rows whose lower bound is negative.
  bool sign;
};

// Position, title and field table of one signal type's form. field_count must equal the length of
// the table and stay within the five handles of run_signal_form, which does not check it.
struct SignalForm {
  int column, row, width, height;
  const char* title;
  const char* texts[2];  // fixed texts at (1, text_rows[k]), null when none
  int text_rows[2];
  const SignalField* fields;
  int field_count;
};

// The five rows are the most run_signal_form has handles for. Rows 2 to 4 and 7 to 8 leave rows 1
// and 6 to the fixed texts; the second sine has no phase and starts at 0.
constexpr SignalField kDualSineFields[] = {
    {4, 2, "Frequency  [ 0 - 1000 ]     ", "  _____._____ Hz ",
     offsetof(SystemParameters, sin1_frequency), 0.0, 1000.0, false},
    {4, 3, "Amplitude  [ 0 - 1000000 ]  ", "_______._____ V  ",
     offsetof(SystemParameters, sin1_amplitude), 0.0, 1000000.0, false},
    {4, 4, "Phase at origin [ 0 - 360 ] ", "   ____._____ Deg",
     offsetof(SystemParameters, sin1_phase), 0.0, 360.0, false},
    {4, 7, "Frequency  [ 0 - 1000 ]     ", "  _____._____ Hz ",
     offsetof(SystemParameters, sin2_frequency), 0.0, 1000.0, false},
    {4, 8, "Amplitude  [ 0 - 1000000 ]  ", "_______._____ V  ",
     offsetof(SystemParameters, sin2_amplitude), 0.0, 1000000.0, false},
};
// The cyclic ratio is the percentage of the period spent at the amplitude: 50 gives a threshold of
// 0, so the level is high while the sine is positive; 25 gives about -0.707, which leaves a
// quarter of the period high.
constexpr SignalField kSquareWaveFields[] = {
    {1, 1, "Frequency  [ 0 - 1000 ]   ", "_______._____ Hz",
     offsetof(SystemParameters, square_frequency), 0.0, 1000.0, false},
    {1, 2, "Cyclic ratio [ 0 - 100 ]  ", "_______._____ % ",
     offsetof(SystemParameters, square_cyclic_ratio), 0.0, 100.0, false},
    {1, 3, "Amplitude [ 0 - 1000000 ] ", "_______._____ V ",
     offsetof(SystemParameters, square_amplitude), 0.0, 1000000.0, false},
};
// Shared by the cardinal and the integral sine.
constexpr SignalField kSineFields[] = {
    {1, 1, "Maximum frequency [ 0 - 1000 ]     ", "_______._____ Hz",
     offsetof(SystemParameters, isine_max_frequency), 0.0, 1000.0, false},
    {1, 2, "Relative phase position [ 0 - 1 ]  ", "      _._____   ",
     offsetof(SystemParameters, isine_phase_position), 0.0, 1.0, false},
    {1, 3, "Amplitude   [ 0 - 1000000 ]        ", "_______._____ V ",
     offsetof(SystemParameters, isine_amplitude), 0.0, 1000000.0, false},
};
// The lower bound of 0.001 matters because the time constant divides the time in the exponent; a 0
// must not be accepted here.
constexpr SignalField kDecayFields[] = {
    {1, 1, "Time constant     [ 0.001 - 1000 ]   ", " ____._____ s",
     offsetof(SystemParameters, decay_time_constant), 0.001, 1000.0, false},
    {1, 2, "Initial amplitude [ -1000 - 1000 ]   ", "_____._____ V",
     offsetof(SystemParameters, decay_amplitude), -1000.0, 1000.0, true},
};
// The frequency starts at 1 because the period is n / frequency: 512 points at 4 Hz give 128
// points per tooth, and a frequency of 0 would give no finite period.
constexpr SignalField kSawtoothFields[] = {
    {1, 1, "Frequency     [ 1 - 1000 ]       ", " ____._____ Hz",
     offsetof(SystemParameters, sawtooth_frequency), 1.0, 1000.0, false},
    {1, 2, "Amplitude pp.  [ -1000 - 1000 ]  ", "_____._____ V ",
     offsetof(SystemParameters, sawtooth_amplitude), -1000.0, 1000.0, true},
};

constexpr SignalForm kDualSineForm = {
    22, 13, 53, 10, " Dual Sinus Generator ", {"Sinus #1", "Sinus #2"}, {1, 6}, kDualSineFields, 5};
constexpr SignalForm kSquareWaveForm = {
    30, 13, 45, 5, " Square wave generator ", {}, {}, kSquareWaveFields, 3};
constexpr SignalForm kCardinalSineForm = {
    22, 13, 54, 5, " Cardinal sine generator ", {}, {}, kSineFields, 3};
// Uses the same table as the cardinal sine, so values entered for one type appear in the form of
// the other.
constexpr SignalForm kIntegralSineForm = {
    22, 13, 54, 5, " Integral sine generator ", {}, {}, kSineFields, 3};
constexpr SignalForm kDecayForm = {
    23, 13, 53, 4, " Decaying exponential generator ", {}, {}, kDecayFields, 2};
constexpr SignalForm kSawtoothForm = {
    25, 13, 50, 4, " Sawtooth generator ", {}, {}, kSawtoothFields, 2};

// The pointer refers to a constant of this file, so it stays valid and the caller does not free
// it. Null means that no second form is shown.
const SignalForm* form_of(int type) {
  switch (type) {
    case kDualSine: return &kDualSineForm;
    case kSquareWave: return &kSquareWaveForm;
    case kCardinalSine: return &kCardinalSineForm;
    case kIntegralSine: return &kIntegralSineForm;
    case kDecayingExponential: return &kDecayForm;
    case kSawtooth: return &kSawtoothForm;
    default: return nullptr;  // types 0 and 5 have no parameters
  }
}

// The form of one signal type; its values are read back whatever key ended it.
void run_signal_form(const SignalForm& form) {
  const WindowHandle w = w_open(form.column, form.row, form.width, form.height);
  // The stored parameters of this type then stay unchanged and the generation goes on with them.
  if (w == kNoWindow) return;
  w_umessage(w, form.title);
  for (int k = 0; k < 2; ++k) {
    if (form.texts[k] != nullptr) w_putsat(w, 1, form.text_rows[k], form.texts[k]);
  }
  FieldHandle handles[5] = {};
  for (int k = 0; k < form.field_count; ++k) {
    const SignalField& field = form.fields[k];
    handles[k] = append_field(w, field.column, field.row, field.prompt, field.template_text, 4);
    f_setfloat(handles[k], read_setting(field.setting), kEnable, field.sign ? kEnable : kDisable);
    f_validate(handles[k], range_check, 0);
    // The bounds are set by index alone, with no window, so each form must set its own before
    // f_batch; otherwise the limits of the general form would apply to these fields.
    set_bounds(k, field.lower, field.upper);
  }
  f_batch(w, kNoField);
  // Every field is stored, changed or not, and before w_close, while the form the handles belong
  // to is still open.
  for (int k = 0; k < form.field_count; ++k) {
    write_setting(form.fields[k].setting, f_getfloat(handles[k]));
  }
  w_close(w);
}

}  // namespace

void generate_signal() {
  const int active = session.active_memory;
  // Esc in the general form skips the type's own form and the adjustment below, but not the
  // generation: the active memory is overwritten in either case.
  if (run_general_form()) {
    const SignalForm* form = form_of(params.signal_type);
    if (form != nullptr) run_signal_form(*form);
    // A second sine at 0 Hz adds nothing to the samples anyway; storing amplitude 0 as well makes
    // the settings, and the form when next opened, show it as off.
    if (params.signal_type == kDualSine && params.sin2_frequency == 0.0) params.sin2_amplitude = 0.0;
  }

  con_print("\nComputing ! Please wait ....");
  const int n = generation_count();
  SignalMemory m = memory(active);
  // Must precede the synthesis, since it clears re and im of the n points; the synthesis then
  // fills re only.
  begin_record(m, n, signal_description(params.signal_type));
  // With 512 points, delay 0.25 and duration 0.5, the gate keeps points 128 to 384 inclusive, one
  // more than the noise generator. The mean is taken after the gate over the whole record, so with
  // DC removal the points outside the gate end at minus the mean, not at 0.
  synthesize_signal(params, n, m.re);
}
