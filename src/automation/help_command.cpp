// The help topic prompt of the command mode (command HLP): a small untitled
// window with one 20-character field; the topic typed goes to the help viewer.
// Also the menus' help key, which opens the viewer on the menu's own topic.
#include "automation/help.h"
#include "ui/form.h"
#include "ui/window.h"

void help_command() {
  char topic[21] = "";
  WindowHandle window = w_open(10, 7, 60, 3);
  if (window == kNoWindow) return;
  FieldHandle field = f_create("Enter topic to get help for : ", "____________________");
  if (field != kNoField) {
    f_startclear(field, 1);
    f_range(field, kClassPrintable);
    f_process(window, 1, 1, field);
    f_getstring(field, topic, sizeof topic);
    f_free(field);
  }
  w_close(window);
  help_viewer(topic);
}

void open_help(const char* topic) { help_viewer(topic); }
