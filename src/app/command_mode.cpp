// Command mode: the prompt window, the search in the command table, and the
// operation of each slot. Slots whose operations are not in this build are
// found and do nothing.
#include "app/command_mode.h"

#include <cstring>

#include "acquire/acquisition.h"
#include "analysis/arithmetic.h"
#include "analysis/convolution.h"
#include "analysis/fft.h"
#include "analysis/listing.h"
#include "app/options.h"
#include "automation/error_box.h"
#include "automation/help.h"
#include "automation/macro.h"
#include "core/session.h"
#include "core/status_screen.h"
#include "files/directory.h"
#include "files/label.h"
#include "files/memory_copy.h"
#include "files/save_load.h"
#include "generate/generator.h"
#include "pc/pc.h"
#include "plot/memory_plots.h"
#include "stats/class_analysis.h"
#include "stats/moments.h"
#include "stats/sigma_memory.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

const char kCommandTable[] =
    "LSM SSA SSB DIR GSM GNM GWM PLM PAM PTM SAM SME SDM SGM SOP SAC EAM MSM CMD CCA CAD "
    "CSB CMP CDV CMF CCV CCR CAR CDC CFT XAD SLM ... XUT QPR SLB HLP DOS CCP SUM XUM ";
static_assert(sizeof kCommandTable - 1 == 164);

namespace {

void leave_command_mode() {
  std::strcpy(session.command_text, "Q");
  session.menu_mode = 1;
  session.last_key = ' ';
}

void divide_memories() { memory_div(); }

// The operation of each slot, by index; null where none is built yet.
using Operation = void (*)();
const Operation kSlotOperations[41] = {
    /* 0 LSM */ load_signal, /* 1 SSA */ save_ascii, /* 2 SSB */ save_binary, /* 3 DIR */ list_signal_files,
    /* 4 GSM */ generate_signal, /* 5 GNM */ generate_noise, /* 6 GWM */ generate_window, /* 7 PLM */ plot_with_dialog,
    /* 8 PAM */ plot_autoplot, /* 9 PTM */ print_memory, /* 10 SAM */ toggle_active_memory,
    /* 11 SME */ leave_command_mode, /* 12 SDM */ overwrite_domain, /* 13 SGM */ setup_graph,
    /* 14 SOP */ options_form, /* 15 SAC */ acquisition_setup, /* 16 EAM */ edit_memory, /* 17 MSM */ copy_memory,
    /* 18 CMD */ moments_report, /* 19 CCA */ class_analysis, /* 20 CAD */ memory_add, /* 21 CSB */ memory_sub,
    /* 22 CMP */ memory_mul, /* 23 CDV */ divide_memories, /* 24 CMF */ memory_factor, /* 25 CCV */ convolution,
    /* 26 CCR */ cross_correlation, /* 27 CAR */ autocorrelation, /* 28 CDC */ deconvolution, /* 29 CFT */ convert_domain,
    /* 30 XAD */ acquire_waveform, /* 31 SLM */ toggle_macro_recorder, /* 32 ... */ nullptr, /* 33 XUT */ user_task,
    /* 34 QPR */ nullptr, /* 35 SLB */ label_memory, /* 36 HLP */ help_command,
    /* 37 DOS */ dos_command, /* 38 CCP */ complex_operator_menu, /* 39 SUM */ sigma_menu, /* 40 XUM */ macro_dialog,
};

void read_command() {
  WindowHandle w = w_open(16, 21, 48, 1);
  if (w == kNoWindow) return;
  FieldHandle f = f_create("Enter a command ( HLP to obtain help ! ) : ", "___");
  if (f != kNoField) {
    f_range(f, kClassPrintable);
    f_picture(f, "UUU");
    f_setbuffer(f, session.command_text);
    // Closing the window here types the exit command over the field: Ctrl-Home
    // empties it, and Enter ends it where its last place does not.
    uint16_t close_keys[] = {key::kCtrlHome, 'Q', 'P', 'R', 0, 0};
    if (d_read(30) != 0) close_keys[4] = key::kEnter;
    pc::set_close_keys(close_keys);
    f_process(w, 1, 0, f);
    pc::set_close_keys(nullptr);
    char text[8] = "";
    f_getstring(f, text, sizeof text);
    std::memcpy(session.command_text, text, 3);
    session.command_text[3] = '\0';
    f_free(f);
  }
  w_close(w);
}

}  // namespace

void command_step() {
  read_command();
  if (std::strlen(session.command_text) != 3) {
    // The exit test cannot fire on a marked text; the next prompt shows it so.
    session.command_text[0] = '@';
    return;
  }
  const char* found = std::strstr(kCommandTable, session.command_text);
  con_print("\n\n");
  if (!found) {
    report_error(3, "Command not available.");
    return;
  }
  Operation op = kSlotOperations[(found - kCommandTable) / 4];
  if (op) op();
}
