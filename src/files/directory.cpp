// The listing routine shared by the signal-file and user-task listings, and the
// signal-file directory window.
#include "files/directory.h"

#include "core/system_parameters.h"
#include "files/file_names.h"
#include "ui/keyboard.h"

namespace {
constexpr int kCursorColumn = 6;  // w_info item: cursor column
}

void list_files(WindowHandle w, const std::string& pattern_path) {
  auto names = find_matching_files(pattern_path);
  if (names.empty()) {
    w_print(w, "None");
    return;
  }
  for (const auto& name : names) {
    w_printf(w, "%-12s  ", name.c_str());
    if (w_info(w, kCursorColumn) > 64) w_print(w, "\n");
  }
}

void list_signal_files() {
  WindowHandle w = w_open(1, 1, 78, 23);
  if (w == kNoWindow) return;
  w_umessage(w, " Available signal files ");
  list_files(w, signal_file_path("*"));
  w_lmessage(w, " Strike any key to continue .... ");
  k_getkey();
  w_close(w);
}
