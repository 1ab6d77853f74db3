// The main menu: one upper-cased key per operation, and the exit question.
#include "app/main_menu.h"

#include "app/command_mode.h"
#include "app/menus/analysis_menu.h"
#include "app/menus/file_menu.h"
#include "app/menus/fourier_menu.h"
#include "app/menus/generator_menu.h"
#include "app/menus/plot_menu.h"
#include "app/menus/realtime_adc_menu.h"
#include "app/menus/statistics_menu.h"
#include "app/options.h"
#include "automation/floating_point.h"
#include "automation/help.h"
#include "automation/macro.h"
#include "core/session.h"
#include "core/status_screen.h"
#include "files/label.h"
#include "pc/pc.h"
#include "ui/console.h"
#include "ui/keyboard.h"

namespace {

// Runs the program as repeated passes: each draws the status screen, performs one menu key or one
// command step, then decides whether to end. The session carries state between the steps:
// menu_mode picks the branch, while last_key and command_text decide whether the exit question
// appears. Q has no table entry, so it runs no operation and is left for exit_confirmed.
struct MenuEntry {
  char key;
  void (*operation)();
};

void open_main_help() { open_help("M1"); }

// The mode was already tested in this pass, so command_step first runs on the next one. With
// last_key at Q but command_text empty, exit_confirmed returns false and the switch raises no exit
// question.
void enter_command_mode() {
  session.menu_mode = 0;
  session.command_text[0] = '\0';
  session.last_key = 'Q';
}

// Keys whose operations are not in this build are absent and do nothing.
const MenuEntry kMainMenu[] = {
    {'I', file_menu},
    {'G', generator_menu},
    {'A', analysis_menu},
    {'P', plot_menu},
    {'F', fourier_menu},
    {'T', statistics_menu},
    {'M', toggle_active_memory},
    {'C', enter_command_mode},
    {'L', label_memory},
    {'E', macro_dialog},
    {'O', options_form},
    {'D', dos_command},
    {'U', user_task},
    {'R', realtime_adc_menu},
    {'H', open_main_help},
};

const char* const kMainMenuText[] = {
    "Select main menu : \n",
    "f(I)les..       (G)enerator.. (A)nalysis..  (F)ourier..         (P)lot..",
    "\ns(T)atistics..  (O)ptions..   (M)emory      (R)eal_time_ADC..   (U)ser_task",
    "\n(C)ommand_mode  (L)abel_memo  (E)xe_macro   (D)os_shell         (H)elp\n",
    "(Q)uit\n",
};

}  // namespace

void main_menu_step() {
  for (const char* text : kMainMenuText) con_print(text);
  // Closing the window here is the quit key: the exit question follows.
  static const uint16_t kCloseKeys[] = {'Q', 0};
  pc::set_close_keys(kCloseKeys);
  uint16_t k = to_upper_key(k_getkey());
  pc::set_close_keys(nullptr);
  // Stored before the operation runs, because enter_command_mode replaces it with Q; storing it
  // afterwards would undo that.
  session.last_key = k;
  for (const MenuEntry& entry : kMainMenu) {
    if (entry.key == k) {
      entry.operation();
      break;
    }
  }
}

bool exit_confirmed() {
  // Both must hold: a Q key alone does not ask while command_text starts with anything else.
  if (session.last_key != 'Q' || session.command_text[0] != 'Q') return false;
  set_cursor(25, 1);
  con_print("Exit from ZQ ! Are you sure [ Y,N ] ? ");
  return to_upper_key(k_getkey()) == 'Y';
}

bool main_loop_pass() {
  draw_status_screen();
  set_cursor(19, 1);
  if (session.menu_mode) main_menu_step();
  else command_step();
  check_floating_point();
  return exit_confirmed();
}

void main_loop() {
  while (!main_loop_pass()) {
  }
}
