// The error box and "zqerror.log": every numbered error the user must see.
#include "automation/error_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/codepage.h"
#include "pc/pc.h"
#include "ui/console.h"
#include "ui/keyboard.h"
#include "ui/window.h"

ErrorBoxHooks error_box_hooks;

namespace {

// Whether the box has said that the log cannot be written; it says so once.
bool log_loss_told = false;

// Appends the report to the log; false when the record is lost (the log cannot
// be opened, written or closed: a read-only directory, a full disk, a file-size
// limit).
bool append_to_log(int number, const char* const* lines, int count) {
  std::FILE* log = std::fopen(kErrorLogName, "a");
  if (!log) return false;
  pc::DateTime t = pc::now();
  std::fprintf(log, "\nERROR  #%03d occured at %02d/%02d/%02d", number, t.month, t.day, t.year % 100);
  std::fprintf(log, " %02d:%02d:%02d", t.hour, t.minute, t.second);
  for (int i = 0; i < count; ++i) std::fprintf(log, "\n%s", lines[i]);
  std::fputc('\n', log);
  const bool written = std::fflush(log) == 0 && !std::ferror(log);
  return std::fclose(log) == 0 && written;
}

// The box's last interior row is free: the help viewer's reason for not
// opening goes there, so that the frame, the code and the lines stay whole.
struct OpenBox {
  WindowHandle window;
  int free_row;
};

void notice_in_box(const char* reason, const char*, void* context) {
  const OpenBox* box = static_cast<const OpenBox*>(context);
  w_poscurs(box->window, 0, box->free_row);
  w_printf(box->window, " %s", reason);
}

// A headless run started with CORVANE_ON_ERROR=exit stops at its first error box
// instead of typing its next keys into it.
bool strict_run() {
  const char* choice = std::getenv("CORVANE_ON_ERROR");
  return pc::is_headless() && choice && std::strcmp(choice, "exit") == 0;
}

// The box's lines go to standard error and the run ends with status 4, its last
// screen dump showing the box. The two errors after which the program ends
// anyway (the settings file missing at start, not saved at exit) return to
// their caller, which ends it with status 1 as always.
void end_strict_run(int number, const char* const* lines, int count) {
  std::fprintf(stderr, "corvane: error #%d\n", number);
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (const char* c = lines[i]; *c; ++c) {
      char bytes[4];
      text.append(bytes, static_cast<size_t>(pc::utf8_encode(pc::cp437_to_unicode(static_cast<uint8_t>(*c)), bytes)));
    }
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  std::fflush(stderr);
  if (number == 22 || number == 24) return;
  pc::exit_program(4);
}

}  // namespace

void reset_error_log_notice() { log_loss_told = false; }

void report_error(int number, const char* line1, const char* line2, const char* line3) {
  const char* lines[4] = {line1, line2, line3, nullptr};
  int count = 0;
  while (count < 3 && lines[count]) ++count;

  // No recorded key may acknowledge the box.
  if (error_box_hooks.stop_macro) error_box_hooks.stop_macro();

  // The first record lost is told in its own box, as one more line.
  if (!append_to_log(number, lines, count) && !log_loss_told) {
    log_loss_told = true;
    lines[count++] = kLogLostLine;
  }

  WindowHandle box = w_open(1, 21 - count, 78, 3 + count);
  if (box != kNoWindow) {
    w_umessage(box, " Error ");
    w_poscurs(box, 0, 1);
    w_printf(box, " Code : #%-d", number);
  }
  con_print("\a");
  for (int i = 0; i < count; ++i)
    if (box != kNoWindow) w_printf(box, "\n %s", lines[i]);
  if (box != kNoWindow) w_lmessage(box, " (A)cknowledge  or  (H)elp ");
  if (strict_run()) {
    // The box stays open: the run ends now, its last dump showing it.
    end_strict_run(number, lines, count);
    return;  // 22 and 24: the caller ends the program itself, with status 1
  }
  if (box == kNoWindow) return;
  for (;;) {
    uint16_t k = to_upper_key(k_getkey());
    if (k == 'A') break;
    if (k == 'H' && error_box_hooks.open_help) {
      char topic[16];
      std::snprintf(topic, sizeof topic, "ERR%03d", number);
      OpenBox open{box, count + 2};
      error_box_hooks.open_help(topic, notice_in_box, &open);
    }
  }
  w_close(box);
}

void report_file_not_saved(const char* path, int error) {
  // The box's lines hold 76 characters, one of them the blank before the text.
  constexpr size_t kRoom = 75 - std::char_traits<char>::length("I/O Error with file '' !");
  std::string shown = path ? path : "";
  if (shown.size() > kRoom) shown = "~" + shown.substr(shown.size() - (kRoom - 1));
  char line[96];
  std::snprintf(line, sizeof line, "I/O Error with file '%s' !", shown.c_str());
  report_error(26, line, std::strerror(error));
}
