// The DOS command: one command line asked for in a small window and run through
// the command processor while the workbench waits; then a key brings the menu back.
#include <cerrno>
#include <cstring>

#include "app/options.h"
#include "automation/error_box.h"
#include "pc/pc.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

void dos_command() {
  char command[64] = "";
  WindowHandle w = w_open(10, 7, 60, 3);
  if (w == kNoWindow) return;
  w_umessage(w, " Execute Dos Command ");
  FieldHandle f = f_create("DOS : ", "____________________________________________________");
  if (f != kNoField) {
    f_range(f, kClassPrintable);
    f_process(w, 1, 1, f);
    f_getstring(f, command, sizeof command);
    f_free(f);
  }
  w_close(w);

  if (pc::run_shell(command) < 0) {
    const int error = errno;
    report_error(8, "System error as occured.", std::strerror(error));
  }
  // The command's output stays shown, the line below it, until the key is read.
  con_print("\n\nStrike any key to continue ....");
  k_getkey();
  pc::end_command_output();  // also when a macro gave the key
}
