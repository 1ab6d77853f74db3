// The error box and "zqerror.log": every numbered error the user must see.
#include "automation/error_box.h"

#include <cstdio>

#include "pc/pc.h"
#include "ui/console.h"
#include "ui/keyboard.h"
#include "ui/window.h"

ErrorBoxHooks error_box_hooks;

namespace {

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

}  // namespace

void report_error(int number, const char* line1, const char* line2, const char* line3) {
  const char* lines[3] = {line1, line2, line3};
  int count = 0;
  while (count < 3 && lines[count]) ++count;

  // No recorded key may acknowledge the box.
  if (error_box_hooks.stop_macro) error_box_hooks.stop_macro();

  std::FILE* log = std::fopen(kErrorLogName, "a");
  WindowHandle box = w_open(1, 21 - count, 78, 3 + count);
  if (box != kNoWindow) {
    w_umessage(box, " Error ");
    w_poscurs(box, 0, 1);
    w_printf(box, " Code : #%-d", number);
  }
  con_print("\a");
  if (log) {
    pc::DateTime t = pc::now();
    std::fprintf(log, "\nERROR  #%03d occured at %02d/%02d/%02d", number, t.month, t.day,
                 t.year % 100);
    std::fprintf(log, " %02d:%02d:%02d", t.hour, t.minute, t.second);
  }
  for (int i = 0; i < count; ++i) {
    if (box != kNoWindow) w_printf(box, "\n %s", lines[i]);
    if (log) std::fprintf(log, "\n%s", lines[i]);
  }
  if (log) {
    std::fputc('\n', log);
    std::fclose(log);
  }
  if (box == kNoWindow) return;
  w_lmessage(box, " (A)cknowledge  or  (H)elp ");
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
