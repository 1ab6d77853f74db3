// The set-up form (the PM97's or an instrument's, as the Port field says) and
// the PM97 acquisition: the command exchange at 1200 baud and at the chosen
// rate, the waveform block checked and scaled into the active memory, the
// optional trigger restart, the return of the instrument to 1200 baud, and the
// window. Esc or Ctrl+End ends any wait on the line as a silent instrument would.
#include "acquire/acquisition.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "acquire/instrument_acquisition.h"
#include "acquire/pm97_block.h"
#include "acquire/port_setting.h"
#include "acquire/serial_line.h"
#include "automation/error_box.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "generate/generator_support.h"
#include "generate/window_formulas.h"
#include "pc/instrument.h"
#include "pc/pc.h"
#include "pc/serial.h"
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

// What becomes of the keys typed while the program waits on the line: kept
// for later, or dropped while the waveform comes (the keyboard was not read
// then, so that nothing delayed the reception).
enum class TypedKeys { kKept, kDropped };
TypedKeys typed_keys = TypedKeys::kKept;

// The interrupt check of the waits on the line: Esc or Ctrl+End ends the wait.
// A key script is not read meanwhile, so that its keys keep their places.
// The keys a wait takes or drops do not reach the macro recorder.
bool user_stops_wait() {
  if (pc::is_headless()) return false;
  uint16_t k = 0;
  while (pc::poll_key_untapped(&k)) {
    if (k == key::kEsc || k == key::kCtrlEnd) return true;
    if (typed_keys == TypedKeys::kKept) {
      pc::tap_key(k);
      k_addkey(k);
    }
  }
  return false;
}

// Error 8 for a device that cannot be opened: the device and the host's
// reason, and for a refused permission the group to join.
void report_open_failure(const char* device, int error) {
  if (error != EACCES) {
    report_device_failure(device, std::strerror(error), "", nullptr);
    return;
  }
  report_device_failure(device, std::strerror(error), pc::serial_device_group(device),
                        "Ask for read and write access to the device.");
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
  // From the query to the end of its quiet time, typed keys are dropped. The
  // answer is the acknowledge and at most what the buffer takes.
  std::snprintf(command, sizeof command, "QW%3d\r", params.signal_source + 100);
  typed_keys = TypedKeys::kDropped;
  error = pm97_command(command, ticks, 1 + static_cast<int>(buffer.size()), pm97_answer_length);
  // Keys typed up to the very end of the wait go too; an Esc among them still counts.
  if (error == 0 && user_stops_wait()) error = 33;
  typed_keys = TypedKeys::kKept;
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

int adc_probe() {
  load_port_setting();
  return 1;
}

void adc_close() {
  line_close();
  pc::close_instrument_libraries();
}

void acquire_waveform() {
  const std::string instrument = pc::serial_device_path();
  if (pc::instrument_kind(instrument) != pc::InstrumentKind::kSerial) {
    acquire_from_instrument(instrument);
    return;
  }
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
    if (opened == kLineNoRing)
      report(19);
    else
      report_open_failure(pc::serial_device_path(), line_open_error());
    return;
  }
  line_set_interrupt(user_stops_wait);
  typed_keys = TypedKeys::kKept;
  const int32_t ticks = whole_part(params.wait_ticks);
  const int error = exchange(buffer, ticks);

  // A line that kept sending has had its grace already: the closing wait
  // lasts no longer than its quiet time and the acknowledge.
  const bool overrun = line_wait_end() == kLineOverrun;
  const int quiet_ms = ticks > 0 ? static_cast<int>(ticks * 1000.0 / pc::kTicksPerSecond) : 0;
  line_send_string("PC1200,n,8,1\r");
  line_wait_quiet(ticks, 14, overrun ? quiet_ms : kLineGraceMs);
  line_set_interrupt(nullptr);
  line_close();

  if (error == 0 && params.window_type != 0) {
    SignalMemory m = memory(session.active_memory);
    const int n = params.current_nb_points;
    for (int i = 0; i < n; ++i) m.re[i] *= window_value(params.window_type, i, n);
  }
}

namespace {

constexpr int kPortFieldWidth = 40;
constexpr int kListedPorts = 6;       // rows 8 to 13 of the form
constexpr int kListedNameWidth = 18;  // after the number and a blank, to the frame

// The ports and instruments the form lists while it runs (the Port field's
// check reads them), and the one a typed number picked, as the field shows it.
std::vector<std::string> listed_ports;
std::string picked_path;
std::string picked_shown;

// The rates of the instrument whose form runs; unknown (it could not be
// opened): any positive rate, the acquisition then says what is wrong.
pc::RateOffer offered_rates;
bool rates_known = false;
// The form's window and rate field (none on the PM97's form), and the
// instrument whose rates the field takes: another typed in the Port field
// brings its own.
WindowHandle setup_window = kNoWindow;
FieldHandle setup_rate_field = kNoField;
std::string rates_of;

// An entry of the other kind (a serial port on an instrument's form, an
// instrument on the PM97's) closes the form so that it opens again in that
// kind's layout, with the entries typed so far.
bool form_is_pm97 = true;
bool form_reopens = false;
std::string reopen_path, reopen_port, reopen_window, reopen_source;
FieldHandle setup_window_field = kNoField, setup_source_field = kNoField;

std::string field_text(FieldHandle f) {
  char text[kPortFieldWidth + 1];
  f_getstring(f, text, sizeof text);
  return text;
}

// Takes the rates of the instrument `path` for the rate field (and its name for
// the title); the rate shown becomes its preferred one where it is not offered.
void offer_rates_of(const std::string& path) {
  rates_of = path;
  rates_known = false;
  pc::OpenFailure failure;
  std::unique_ptr<pc::Instrument> instrument = pc::open_instrument(path, &failure);
  const std::string title = " " + (instrument ? instrument->name() : path) + " Acquisition Setup ";
  w_umessage(setup_window, title.c_str());
  if (!instrument) return;
  offered_rates = instrument->rates();
  rates_known = true;
  if (!offered_rates.accepts(f_getlong(setup_rate_field)))
    f_setlong(setup_rate_field, static_cast<int32_t>(instrument->preferred_rate()), kEnable, kDisable, 0);
}

bool is_number(const char* text) {
  bool digits = false;
  for (const char* c = text; *c; ++c) {
    if (*c >= '0' && *c <= '9') digits = true;
    else if (*c != ' ') return false;
  }
  return digits;
}

// Esc always passes; a number must be one of the listed ports, and the field
// then shows the device it picked.
int check_port(FieldHandle f, int key) {
  if (key == 27) return kValidateAccept;
  char text[kPortFieldWidth + 1];
  f_getstring(f, text, sizeof text);
  std::string path;
  if (!port_from_entry(text, listed_ports, &path)) return kValidateRefuse;
  if (is_number(text)) {
    picked_path = path;
    picked_shown = cut_marked(path, kPortFieldWidth);
    f_setbuffer(f, picked_shown.c_str());
  }
  const bool serial = pc::instrument_kind(path) == pc::InstrumentKind::kSerial;
  if (key != kEscapeCheckKey && serial != form_is_pm97) {
    reopen_path = path;
    reopen_port = field_text(f);
    reopen_window = field_text(setup_window_field);
    reopen_source = field_text(setup_source_field);
    form_reopens = true;
    w_close(setup_window);  // ends the form; its fields go with the window
    return kValidateAccept;
  }
  if (setup_rate_field != kNoField && path != rates_of && !serial) offer_rates_of(path);
  return kValidateAccept;
}

// A rate the instrument does not offer is refused as a value out of range.
int check_rate(FieldHandle f, int key) {
  if (key == 27) return kValidateAccept;
  const long long rate = f_getlong(f);
  const bool good = rates_known ? offered_rates.accepts(rate) : rate > 0;
  return good ? kValidateAccept : kValidateRefuse;
}

// The list of the ports and instruments present beside the fields, numbered
// for the Port field.
void show_ports(WindowHandle w) {
  w_putsat(w, 28, 7, "Ports :");
  if (listed_ports.empty()) w_putsat(w, 28, 8, "none found");
  for (size_t i = 0; i < listed_ports.size(); ++i) {
    char row[32];
    const std::string name = listed_port_name(listed_ports[i], kListedNameWidth);
    std::snprintf(row, sizeof row, "%zu %s", i + 1, name.c_str());
    w_putsat(w, 28, 8 + static_cast<int>(i), row);
  }
}

}  // namespace

void acquisition_setup() {
  // The form of the instrument in use: the PM97's asks for the baud rate and
  // the wait ticks; the sound card's and a sigrok device's for the sampling rate.
  // An instrument of the other kind typed in the Port field opens it again in
  // that instrument's layout, on the field after the port.
  const std::string in_use = pc::serial_device_path();
  // Serial ports first, then the instruments found, as many as the rows take.
  std::vector<std::string> present = pc::serial_ports_present();
  for (const std::string& found : pc::instruments_present()) present.push_back(found);
  listed_ports = ports_to_list(present, kListedPorts);
  picked_path.clear();
  picked_shown.clear();
  form_reopens = false;
  // The device in use (a path longer than the field is shown cut, and marked so).
  const std::string shown = cut_marked(in_use, kPortFieldWidth);
  std::string shown_text;
  bool reopened = false;
  std::string layout_of = in_use;
  for (;;) {
    const bool pm97 = pc::instrument_kind(layout_of) == pc::InstrumentKind::kSerial;
    std::string title = " PM97 Acquisition Setup ";
    long long rate = instrument_rate();
    rates_known = false;
    if (!pm97) {
      pc::OpenFailure failure;
      std::unique_ptr<pc::Instrument> instrument = pc::open_instrument(layout_of, &failure);
      title = " " + (instrument ? instrument->name() : layout_of) + " Acquisition Setup ";
      if (instrument) {
        offered_rates = instrument->rates();
        rates_known = true;
        if (!offered_rates.accepts(rate)) rate = instrument->preferred_rate();
      }
    }
    const WindowHandle w = w_open(16, 4, 49, 14);
    if (w == kNoWindow) break;
    w_umessage(w, title.c_str());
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
    show_ports(w);

    // The port comes first, on the top row: the form still starts on the window
    // type, and Enter on the signal source still ends it.
    const FieldHandle port =
        append_field(w, 1, 0, "Port : ", std::string(kPortFieldWidth, '_').c_str(), kClassPrintable);
    FieldHandle baud = kNoField, wait = kNoField, rate_field = kNoField;
    if (pm97) {
      baud = append_field(w, 28, 2, "Baudrate     ", "_____", kClassDigits);
      wait = append_field(w, 28, 3, "Waitticks  :   ", "___", kClassDigits);
    } else {
      rate_field = append_field(w, 28, 2, "Rate Hz ", "__________", kClassDigits);
    }
    const FieldHandle window = append_field(w, 28, 5, "Window type   :  ", "_", kClassDigits);
    const FieldHandle source = append_field(w, 28, 6, "Signal source : ", "__", kClassDigits);
    // Without all the fields the form cannot run; the settings stay as they are.
    if (port == kNoField || (pm97 && (baud == kNoField || wait == kNoField)) || (!pm97 && rate_field == kNoField) ||
        window == kNoField || source == kNoField) {
      w_close(w);
      break;
    }
    f_setbuffer(port, reopened ? reopen_port.c_str() : shown.c_str());
    if (!reopened) shown_text = field_text(port);
    f_validate(port, check_port, 0);
    if (pm97) {
      f_setint(baud, whole_part(params.baud_rate), kEnable, kDisable, 0);
      f_setint(wait, whole_part(params.wait_ticks), kEnable, kDisable, 0);
      for (FieldHandle f : {baud, wait}) f_validate(f, range_check, 0);
      set_bounds(1, 110.0, 19200.0);
      set_bounds(2, 1.0, 36.0);
      set_bounds(3, 0.0, 4.0);
      set_bounds(4, 1.0, 11.0);
    } else {
      f_setlong(rate_field, static_cast<int32_t>(rate), kEnable, kDisable, 0);
      f_validate(rate_field, check_rate, 0);
      setup_rate_field = rate_field;
      rates_of = layout_of;
      set_bounds(2, 0.0, 4.0);
      set_bounds(3, 1.0, 11.0);
    }
    f_setint(window, params.window_type, kEnable, kDisable, 0);
    f_setint(source, params.signal_source, kEnable, kDisable, 0);
    if (reopened) {
      f_setbuffer(window, reopen_window.c_str());
      f_setbuffer(source, reopen_source.c_str());
    }
    for (FieldHandle f : {window, source}) f_validate(f, range_check, 0);
    setup_window = w;
    setup_window_field = window;
    setup_source_field = source;
    form_is_pm97 = pm97;

    const bool escaped = f_batch(w, reopened ? (pm97 ? baud : rate_field) : window) == key::kEsc;
    setup_rate_field = kNoField;
    if (form_reopens) {
      form_reopens = false;
      reopened = true;
      layout_of = reopen_path;
      continue;
    }
    if (!w_is_open(w)) break;
    params.window_type = static_cast<int16_t>(f_getint(window));
    params.signal_source = static_cast<int16_t>(f_getint(source));
    bool keep = false;
    if (pm97) {
      params.baud_rate = f_getint(baud);
      params.wait_ticks = f_getint(wait);
    } else {
      // Esc keeps a rate the user typed, not one the form merely showed.
      const long long chosen = f_getlong(rate_field);
      if (!escaped || chosen != rate) {
        keep = chosen != instrument_rate();
        set_instrument_rate(chosen);
      }
    }
    // The port is the user's choice only when it was edited: the device shown
    // may come from CORVANE_INSTRUMENT or CORVANE_SERIAL, which is no choice to keep.
    const std::string typed = field_text(port);
    std::string path;
    if (typed != shown_text) {
      const bool picked = !picked_path.empty() && picked_shown == typed;
      if (picked) path = picked_path;
      if (picked || port_from_entry(typed, listed_ports, &path)) {
        pc::choose_serial_device(path.c_str());
        keep = true;
      }
    }
    if (keep) save_port_setting();
    w_close(w);
    break;
  }
  listed_ports.clear();
  setup_window = kNoWindow;
  setup_rate_field = kNoField;
  setup_window_field = setup_source_field = kNoField;
}
