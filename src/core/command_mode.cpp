// Command mode: the prompt window, the search in the command table, and the
// operation of each slot. Slots whose operations are not in this build are
// found and do nothing.
#include "core/command_mode.h"

#include <cstring>

#include "automation/error_box.h"
#include "core/session.h"
#include "core/workbench.h"
#include "ui/console.h"
#include "ui/form.h"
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

void show_command_help() { open_help("M1"); }

// The operation of each slot, by index; null where none is built yet.
using Operation = void (*)();
const Operation kSlotOperations[41] = {
    /* 0 LSM */ nullptr, /* 1 SSA */ nullptr, /* 2 SSB */ nullptr, /* 3 DIR */ nullptr,
    /* 4 GSM */ nullptr, /* 5 GNM */ nullptr, /* 6 GWM */ nullptr, /* 7 PLM */ nullptr,
    /* 8 PAM */ nullptr, /* 9 PTM */ nullptr, /* 10 SAM */ toggle_active_memory,
    /* 11 SME */ leave_command_mode, /* 12 SDM */ nullptr, /* 13 SGM */ nullptr,
    /* 14 SOP */ nullptr, /* 15 SAC */ nullptr, /* 16 EAM */ nullptr, /* 17 MSM */ nullptr,
    /* 18 CMD */ nullptr, /* 19 CCA */ nullptr, /* 20 CAD */ nullptr, /* 21 CSB */ nullptr,
    /* 22 CMP */ nullptr, /* 23 CDV */ nullptr, /* 24 CMF */ nullptr, /* 25 CCV */ nullptr,
    /* 26 CCR */ nullptr, /* 27 CAR */ nullptr, /* 28 CDC */ nullptr, /* 29 CFT */ nullptr,
    /* 30 XAD */ nullptr, /* 31 SLM */ nullptr, /* 32 ... */ nullptr, /* 33 XUT */ nullptr,
    /* 34 QPR */ nullptr, /* 35 SLB */ nullptr, /* 36 HLP */ show_command_help,
    /* 37 DOS */ nullptr, /* 38 CCP */ nullptr, /* 39 SUM */ nullptr, /* 40 XUM */ nullptr,
};

void read_command() {
  WindowHandle w = w_open(16, 21, 48, 1);
  if (w == kNoWindow) return;
  FieldHandle f = f_create("Enter a command ( HLP to obtain help ! ) : ", "___");
  if (f != kNoField) {
    f_range(f, kClassPrintable);
    f_picture(f, "UUU");
    f_setbuffer(f, session.command_text);
    f_process(w, 1, 0, f);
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
