// Start-up and shutdown: the command-line switches, the display, the settings
// file, the hooks and hot keys, the banner; at the end the settings are saved.
#include <sys/stat.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acquire/acquisition.h"
#include "app/main_menu.h"
#include "app/options.h"
#include "app/startup.h"
#include "app/user_task_blocks.h"
#include "app/workbench.h"
#include "automation/error_box.h"
#include "automation/floating_point.h"
#include "automation/help.h"
#include "automation/macro.h"
#include "core/session.h"
#include "core/status_screen.h"
#include "core/system_parameters.h"
#include "pc/pc.h"
#include "plot/colour_setup.h"
#include "plot/plot_graph.h"
#include "stats/class_graph.h"
#include "ui/console.h"
#include "ui/keyboard.h"
#include "ui/window.h"

bool parse_switches(int argc, char** argv) {
  session.no_mouse = 0;
  if (argc < 2) return true;
  const char* word = argv[1];
  // The first character (normally '-') is skipped unconditionally.
  for (const char* p = word[0] ? word + 1 : word; *p; ++p) {
    switch (*p) {
      case 'm': session.no_mouse = 1; break;
      case 'x': session.macro_start = 1; session.quiet_start = 1; break;
      case 'l': session.quiet_start = 1; break;
      default: return false;
    }
  }
  if (session.macro_start && argc == 3)
    session.macro_run_delay = static_cast<int32_t>(std::strtol(argv[2], nullptr, 10));
  return true;
}

namespace {

// F1 to F10, alone and with Shift, Ctrl and Alt, each run their macro file.
void install_function_keys() {
  for (int code = 0x3B00; code <= 0x4400; code += 0x100) k_activate(code, function_key_macro, kNoWindow);
  for (int code = 0x5400; code <= 0x7100; code += 0x100) k_activate(code, function_key_macro, kNoWindow);
}

void start_display() {
  pc::set_video_mode(3);
  for (int page = 0; page < pc::page_count(); ++page) {
    pc::set_active_page(page);
    pc::scroll_up(0, 0, pc::text_rows() - 1, pc::text_columns() - 1, 0, 7);
  }
  pc::set_active_page(0);
}

// What the user reads after a start without settings, the terminal given back:
// how to make the file. A name that exists but cannot be read must go first.
const char* settings_file_advice() {
  struct stat st;
  if (::lstat(kSettingsFileName, &st) != 0)
    return "corvane: no settings file SYSPAR.FFT in this directory. To write one with the\n"
           "default settings, run:  corvane-setup .\n";
  return "corvane: SYSPAR.FFT in this directory is no readable file. Move it away, then\n"
         "write one with the default settings:  corvane-setup .\n";
}

// The settings file at start-up and at exit: load ends the program after error
// 22 when the file is missing; save ends it after error 24 when writing fails.
void load_parameters() {
  if (!read_parameters_file(kSettingsFileName, params)) {
    clear_screen();
    report_error(22, "File 'SYSPAR.FFT' not found !", "Execution not possible !",
                 " Running session aborted !");
    con_print("\nYou quit now ZQ . Bye !");
    pc::exit_program(1, settings_file_advice());
  }
  sanitize_parameters(params);
}

void save_parameters() {
  if (!write_parameters_file(kSettingsFileName, params)) {
    report_error(24, "File 'SYSPAR.FFT' could not be saved properly !", "Execution of ZQ aborted.");
    pc::exit_program(1);
  }
}

void shut_down() {
  if (params.adc_present) adc_close();
  if (session.hooks_installed) remove_macro_clock_hook();
  session.hooks_installed = 0;
  params.active_memory = session.active_memory;
  save_parameters();
  con_print("\nYou quit now ZQ. Bye !");
  pc::exit_program(0);
}

}  // namespace

int run_workbench(int argc, char** argv) {
  if (answer_help_or_version(argc, argv)) return 0;
  reset_session();
  reset_memories();
  if (!parse_switches(argc, argv)) {
    std::printf("\n\aError : invalid command line switch");
    std::printf("\nValid switches are : -m, -x -l\n");
    std::fflush(stdout);
    return 1;
  }
  pc::start();
  start_display();
  d_change(43, 0);   // the saved screen forms the desktop
  d_change(17, 17);  // titles left-aligned
  d_change(16, 112); // title attribute 0x70
  // H in the box of a missing settings file opens its help page already.
  error_box_hooks.open_help = help_viewer;
  load_parameters();
  remove_stale_task_blocks();
  if (params.window_scheme >= 0) d_setscheme(params.window_scheme);
  session.hooks_installed = 1;
  install_macro_clock_hook();
  error_box_hooks.stop_macro = stop_macro;
  graphic_colour_setup = colour_setup;
  install_class_graph();
  clear_screen();
  // Floating-point exceptions stay masked; their flags are tested at safe points.
  std::feclearexcept(FE_ALL_EXCEPT);
  k_set_safe_point(check_floating_point);
  std::strcpy(session.user_task_name, "?");
  if (!session.quiet_start) {
    con_printf("Corvane. The Wavedesk Package !     Version %1.2f\n", kProgramVersion);
    con_print("Signal processing workbench, brought to Linux terminals by its makers.\n");
  }
  reset_memories();
  session.active_memory = 0;
  params.active_memory = 0;
  std::strcpy(session.command_text, "Q");
  session.menu_mode = 1;
  if (!session.quiet_start) {
    set_cursor(25, 1);
    con_print("Strike any key to continue ....");
    k_flush();
    k_getkey();
  }
  if (session.macro_start) session.menu_mode = 0;
  con_print("\n\n");
  params.adc_present = static_cast<int16_t>(adc_probe());
  if (!params.adc_present) report_error(2, "ADC functions not supported.");
  session.last_key = 'Q';
  if (session.macro_start) run_startup_macro();
  install_function_keys();
  // The mouse probe, unless -m: the terminal's mouse reports feed the driver.
  params.plot.has_mouse = 0;
  if (!session.no_mouse && probe_mouse() && pc::mouse_reset() > 0) params.plot.has_mouse = 1;
  main_loop();
  shut_down();
  return 0;
}
