// The hypertext help viewer: pages of the help text shown on a second video
// page, links in braces, index, contents, typed topics and the page history;
// and the help topic prompt of the command mode.
#pragma once

// Where the viewer says that it cannot open (help files missing, no second
// video page): its two lines, the reason and "Hypertext help system not
// available !". Without one they go to the console at its cursor.
using HelpFailureNotice = void (*)(const char* reason, const char* consequence, void* context);

// Shows the page of `topic` ("M1", "ERR026", any typed name; case does not
// matter) and returns when the user quits. The workbench screen on the page
// that was visible before is left untouched.
void help_viewer(const char* topic, HelpFailureNotice notice = nullptr, void* context = nullptr);

// The help topic prompt (command HLP): reads a topic in a small dialog and
// hands it to the viewer.
void help_command();

// The help key of the menus: the viewer on the menu's topic ("M1", "M4", ...).
void open_help(const char* topic);
