// The error box and "zqerror.log": every numbered error the user must see.
#include "automation/error_box.h"

#include <cstdio>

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
  if (box == kNoWindow) return;
  for (int i = 0; i < count; ++i) w_printf(box, "\n %s", lines[i]);
  w_lmessage(box, " (A)cknowledge  or  (H)elp ");
  for (;;) {
    uint16_t k = to_upper_key(k_getkey());
    if (k == 'A') break;
    if (k == 'H' && error_box_hooks.open_help) {
      char topic[16];
      std::snprintf(topic, sizeof topic, "ERR%03d", number);
      error_box_hooks.open_help(topic);
    }
  }
  w_close(box);
}
