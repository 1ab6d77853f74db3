// The status screen heading the main menu and every submenu, the shared menu
// shape, and the memory toggle.
#include <cstdio>

#include "core/session.h"
#include "core/status_screen.h"
#include "core/system_parameters.h"
#include "pc/pc.h"
#include "ui/console.h"

// Redraws the whole text screen from the shared settings and session state, so a change shows only
// at the next call. Menus are printed beneath it, and the toggle alters just the index that the
// "(X)" mark is drawn from.
void draw_status_screen() {
  pc::DateTime t = pc::now();
  char time_text[16];
  std::snprintf(time_text, sizeof time_text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100,
                t.second % 100);
  clear_screen();
  char line[128];
  std::snprintf(line, sizeof line, "Corvane, The Wavedesk    Version %1.2f    %s", kProgramVersion,
                time_text);
  put_text_at(line, 1, 1);
  std::snprintf(line, sizeof line, "Current_nb_points : %5d", params.current_nb_points);
  put_text_at(line, 5, 1);
  set_cursor(5, 30);
  put_text_at("Printer_type : ", 5, 30);
  put_text_at(params.printer_type == 0 ? "Not available" : "IBM assumed", 5, 45);
  put_text_at("   File_name   Nb_points      Description              Domain  Actif", 10, 1);
  for (int m = 0; m < 2; ++m) {
    const MemoryDescriptor& d = memory(m).descriptor;
    // The precisions cap the name at 8 characters and the description at 19, so the row always
    // fills 56 columns and stays clear of the mark at column 64.
    std::snprintf(line, sizeof line, "%d  %9.8s   %5d          %-20.19s     %c", m, d.file_name,
                  d.nb_points, d.description, d.domain);
    put_text_at(line, 12 + m, 1);
    put_text_at(session.active_memory == m ? "(X)" : "( )", 12 + m, 64);
  }
  set_cursor(13, 79);
}

void show_menu(const char* const* texts, int count) {
  draw_status_screen();
  set_cursor(19, 1);
  for (int i = 0; i < count; ++i) con_print(texts[i]);
}

// Any nonzero value goes to 0, so the result is always 0 or 1; nothing is redrawn here.
void toggle_active_memory() { session.active_memory = session.active_memory == 0 ? 1 : 0; }
