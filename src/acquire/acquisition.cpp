// The real-time ADC submenu, the PM97 set-up form and the acquisition: the
// command exchange at 1200 baud and at the chosen rate, the waveform block
// checked and scaled into the active memory, the optional trigger restart,
// the return of the instrument to 1200 baud, and the window.
#include "acquire/acquisition.h"

#include <climits>
#include <cstdio>
#include <new>
#include <vector>

#include "acquire/pm97_block.h"
#include "acquire/serial_line.h"
#include "analysis/fft.h"
#include "automation/error_box.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "core/workbench.h"
#include "generate/generator_support.h"
#include "generate/window_formulas.h"
#include "pc/pc.h"
#include "plot/memory_plots.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

constexpr int kRingSize = 2048;
constexpr int kBufferSize = 1024;

const char* error_text(int number) {
  switch (number) {
    case 2: return "ADC functions not supported.";
    case 19: return "Memory allocation error.";
    case 33: return "PM97 does not answer.";
    default: return "I/O Communication error with PM97.";
  }
}

void report(int number) { report_error(number, error_text(number)); }

// The integer part of a setting that a settings file or a user task may have
// left anywhere: converting a double beyond an int is undefined, so NaN counts
// as 0 and larger values are held at the ends of the int range.
int whole_part(double value) {
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// The exchange after the port is open; the error reported, or 0.
int exchange(std::vector<uint8_t>& buffer, int32_t ticks) {
  const int baud = whole_part(params.baud_rate);
  char command[32];
  line_flush();
  std::snprintf(command, sizeof command, "PC%05d,N,8,1\r", baud);
  int error = pm97_command(command, ticks);
  if (error) {
    report(error);
    return error;
  }
  line_set(baud, 'N', 8, 1);
  // The keyboard is not read during the transfer: keys typed now wait in the
  // host's queue, so nothing delays the reception.
  std::snprintf(command, sizeof command, "QW%3d\r", params.signal_source + 100);
  error = pm97_command(command, ticks);
  if (error) {
    report(error);
    return error;
  }
  size_t count = 0;
  while (count < buffer.size() && (line_status() & kLineDataWaiting))
    buffer[count++] = static_cast<uint8_t>(line_receive() & 0xFF);

  Pm97Block block;
  if (parse_pm97_block(buffer.data(), count, &block) != kBlockGood) {
    k_flush();
    pc::discard_typeahead();
    report(34);
    return 34;
  }
  store_block(block, memory(session.active_memory));
  params.generated_length = 1.0 / block.interval;

  con_print("Restart PM97 trigger ? [ Y,N ]");
  if (to_upper_key(k_getkey()) == 'Y') {
    if (pm97_command("AT\r", ticks) != 0) {
      report(34);
      return 34;
    }
  }
  return 0;
}

}  // namespace

int adc_probe() { return 1; }

void adc_close() { line_close(); }

void acquire_waveform() {
  params.current_nb_points = kBlockSamples;
  std::vector<uint8_t> buffer;
  try {
    buffer.assign(kBufferSize, 0);
  } catch (const std::bad_alloc&) {
    report(19);
    return;
  }
  con_print("\n\nAcquisition is occuring ! Please wait ...");
  const int opened = line_open(kRingSize, 1, 1200, 'N', 8, 1);
  if (opened != kLineOpened) {
    // A serial device that cannot be opened is a line with no instrument on it.
    report(opened == kLineNoRing ? 19 : 33);
    return;
  }
  const int32_t ticks = whole_part(params.wait_ticks);
  const int error = exchange(buffer, ticks);

  line_send_string("PC1200,n,8,1\r");
  line_wait_quiet(ticks);
  line_close();

  if (error == 0 && params.window_type != 0) {
    SignalMemory m = memory(session.active_memory);
    const int n = params.current_nb_points;
    for (int i = 0; i < n; ++i) m.re[i] *= window_value(params.window_type, i, n);
  }
}

void acquisition_setup() {
  const WindowHandle w = w_open(16, 4, 49, 14);
  if (w == kNoWindow) return;
  w_umessage(w, " PM97 Acquisition Setup ");
  static const char* const kText[] = {
      "   Window     Source",    " 0 None",
      " 1 Hanning    Channel A", " 2 Hamming    Channel B",
      // A, code page 437's plus-minus sign, B: an octal escape ends after three
      // digits, where a hex one would take the B in.
      " 3 Bartlett   Channel A\361B", " 4 Blackmann  Temp    1",
      " 5            Temp    2", " 6            Temp    3",
      " 7            Memory  4", " 8            Memory  5",
      " 9            Memory  6", "10            Memory  7",
      "11            Memory  8",
  };
  for (int row = 1; row <= 13; ++row) w_putsat(w, 1, row, kText[row - 1]);

  const FieldHandle baud = append_field(w, 28, 2, "Baudrate     ", "_____", kClassDigits);
  const FieldHandle wait = append_field(w, 28, 3, "Waitticks  :   ", "___", kClassDigits);
  const FieldHandle window = append_field(w, 28, 5, "Window type   :  ", "_", kClassDigits);
  const FieldHandle source = append_field(w, 28, 6, "Signal source : ", "__", kClassDigits);
  // Without all four fields the form cannot run; the settings stay as they are.
  if (baud == kNoField || wait == kNoField || window == kNoField || source == kNoField) {
    w_close(w);
    return;
  }
  f_setint(baud, whole_part(params.baud_rate), kEnable, kDisable, 0);
  f_setint(wait, whole_part(params.wait_ticks), kEnable, kDisable, 0);
  f_setint(window, params.window_type, kEnable, kDisable, 0);
  f_setint(source, params.signal_source, kEnable, kDisable, 0);
  for (FieldHandle f : {baud, wait, window, source}) f_validate(f, range_check, 0);
  set_bounds(0, 110.0, 19200.0);
  set_bounds(1, 1.0, 36.0);
  set_bounds(2, 0.0, 4.0);
  set_bounds(3, 1.0, 11.0);

  f_batch(w, window);
  params.window_type = static_cast<int16_t>(f_getint(window));
  params.signal_source = static_cast<int16_t>(f_getint(source));
  params.baud_rate = f_getint(baud);
  params.wait_ticks = f_getint(wait);
  w_close(w);
}

void realtime_adc_menu() {
  if (params.adc_present == 0) {
    report(2);
    return;
  }
  static const char* const kTexts[] = {
      "Select Real Time ADC submenu :\n",
      "signal_(A)cquisition   (S)etup_ADC            (M)emory\n",
      "(E)xecute_an_autoplot  (P)erform_a_plot       (C)onvert_to_other_domain\n",
      "setup_for_(G)raphics\n",
  };
  for (;;) {
    show_menu(kTexts, 4);
    switch (to_upper_key(k_getkey())) {
      case ' ':
        return;
      case 'A':
        acquire_waveform();
        break;
      case 'S':
        acquisition_setup();
        break;
      case 'M':
        toggle_active_memory();
        break;
      case 'C':
        convert_domain();
        break;
      case 'H':
        open_help("M9");
        break;
      case 'E':
        plot_memories(0);
        break;
      case 'P':
        plot_memories(1);
        break;
      case 'G':
        setup_graph();
        break;
      default:
        con_print("\a");
        break;
    }
    check_floating_point();
  }
}
