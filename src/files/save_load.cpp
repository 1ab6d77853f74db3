// The save and load dialogs and operations. Each dialog field is edited alone
// (f_process) in the dialog window, read back and freed; the memory chosen
// becomes the active memory.
#include "files/save_load.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "automation/error_box.h"
#include "core/session.h"
#include "files/file_names.h"
#include "files/label.h"
#include "files/signal_file.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

struct FileChoice {
  int memory;
  std::string name;      // expanded base name, at most eight characters
  std::string replaced;  // the existing file the user agreed to overwrite, if any
};

// Edits the memory field until it holds 0 or 1; that memory becomes the active
// one. -1 when the form library failed.
int ask_memory(WindowHandle w) {
  FieldHandle f = create_field("Memory [ 0,1 ]  ", "_");
  if (f == kNoField) return -1;
  f_range(f, kClassDigits);
  f_setint(f, session.active_memory, kEnable, kDisable, 0);
  int value = -1;
  while (f_process(w, 1, 1, f) != -1) {
    int typed = f_getint(f);
    if (typed == 0 || typed == 1) {
      value = typed;
      break;
    }
  }
  f_free(f);
  if (value >= 0) session.active_memory = static_cast<int16_t>(value);
  return value;
}

// The counter dialog of a name beginning with '#': a value from 0 to 999 becomes
// the file-name counter; any other sets it to 0 and asks again.
void ask_counter(WindowHandle w, int row) {
  FieldHandle f = create_field("Auto increment counter [ 0 - 999 ]     ", "___");
  if (f == kNoField) return;
  f_range(f, kClassDigits);
  f_setint(f, session.file_counter, kEnable, kDisable, 0);
  while (f_process(w, 1, row, f) != -1) {
    int value = f_getint(f);
    if (value >= 0 && value <= 999) {
      session.file_counter = static_cast<int16_t>(value);
      break;
    }
    session.file_counter = 0;
    f_setint(f, 0, kEnable, kDisable, 0);
  }
  f_free(f);
}

bool overwrite_confirmed() {
  WindowHandle w = w_open(16, 10, 48, 3);
  if (w == kNoWindow) return false;
  w_poscurs(w, 1, 1);
  w_print(w, "File already exists !  Overwrite [ Y,N ]  ? ");
  uint16_t key = k_getkey();
  w_close(w);
  return key == 'Y' || key == 'y';
}

// Edits the file-name field and returns the name as typed. On save, a name whose
// file exists is kept only when the user confirms the overwrite; the question is
// asked for the name as it will be saved, '*' expanded with the counter as it
// stands (the counter itself advances only when the file is saved). `replaced`
// then names that file (found without regard to case, as the old file system did).
std::optional<std::string> ask_name(WindowHandle w, bool confirm_overwrite,
                                    std::string* replaced = nullptr) {
  FieldHandle f = create_field("Filename :    ", "________");
  if (f == kNoField) return std::nullopt;
  f_range(f, kClassPrintable);
  f_setbuffer(f, "");
  std::optional<std::string> name;
  while (f_process(w, 26, 1, f) != -1) {
    char text[kMaxBaseName + 1] = "";
    f_getstring(f, text, sizeof text);
    std::string existing;
    if (confirm_overwrite) {
      int16_t counter = session.file_counter;
      existing = find_file_case_blind(signal_file_path(expand_file_name(text, &counter)));
    }
    if (existing.empty() || overwrite_confirmed()) {
      name = text;
      if (replaced) *replaced = existing;
      break;
    }
    f_setbuffer(f, "");
  }
  f_free(f);
  return name;
}

// The description field, proposed from the label buffer; the text entered
// becomes the memory's description and the label buffer.
void ask_description(WindowHandle w, int index) {
  FieldHandle f = create_field("Description : ", "___________________");
  if (f == kNoField) return;
  f_range(f, kClassPrintable);
  f_setbuffer(f, label_buffer);
  f_process(w, 26, 2, f);
  char text[sizeof label_buffer + 1] = "";
  f_getstring(f, text, sizeof text);
  f_free(f);
  set_description(memory(index).descriptor, text);
  std::memcpy(label_buffer, memory(index).descriptor.description, sizeof label_buffer);
}

std::optional<FileChoice> save_dialog() {
  WindowHandle w = w_open(9, 7, 62, 6);
  if (w == kNoWindow) return std::nullopt;
  w_umessage(w, " Save signal to file ");
  std::optional<FileChoice> choice;
  int index = ask_memory(w);
  if (index >= 0) {
    std::memcpy(label_buffer, memory(index).descriptor.description, sizeof label_buffer);
    label_buffer[sizeof label_buffer - 1] = '\0';
    std::string replaced;
    if (auto name = ask_name(w, true, &replaced)) {
      if (name->starts_with('#')) {
        ask_counter(w, 4);
      } else {
        ask_description(w, index);
        choice = FileChoice{index, *name, replaced};
      }
    }
  }
  w_close(w);
  // '*' expands now, to the name the overwrite question was asked for.
  if (choice) choice->name = expand_file_name(choice->name, &session.file_counter);
  return choice;
}

std::optional<FileChoice> load_dialog() {
  WindowHandle w = w_open(9, 7, 62, 5);
  if (w == kNoWindow) return std::nullopt;
  w_umessage(w, " Load signal to memory ");
  std::optional<FileChoice> choice;
  int index = ask_memory(w);
  if (index >= 0) {
    reset_label_buffer();
    if (auto name = ask_name(w, false)) {
      if (name->starts_with('#')) {
        ask_counter(w, 3);
      } else {
        choice = FileChoice{index, *name, {}};
      }
    }
  }
  w_close(w);
  if (choice) choice->name = expand_file_name(choice->name, &session.file_counter);
  return choice;
}

void set_file_name(MemoryDescriptor& descriptor, const std::string& name) {
  std::snprintf(descriptor.file_name, sizeof descriptor.file_name, "%s", name.c_str());
}

void report_path_error(int number, const char* format, const std::string& path) {
  char line[160];
  std::snprintf(line, sizeof line, format, path.c_str());
  report_error(number, line);
}

void save_memory(SignalFormat format) {
  std::optional<FileChoice> choice = save_dialog();
  if (!choice) return;
  SignalMemory m = memory(choice->memory);
  set_file_name(m.descriptor, choice->name);
  std::string path = signal_file_path(choice->name);
  // A file found under a name that differs only in case is the one overwritten,
  // as on the old file system: it is saved as itself (its link and permissions
  // kept) and then takes the name as typed, so no stale twin stays for a
  // case-blind load to find.
  const bool other_case = !choice->replaced.empty() && choice->replaced != path;
  const std::string& written = other_case ? choice->replaced : path;
  // An empty name would make a hidden ".ffd" that no listing shows: refused.
  if (choice->name.empty() ||
      write_signal_file(written.c_str(), format, m.descriptor, m.re, m.im) != 0) {
    report_path_error(26, "I/O Error with file '%s' !", path);
    return;
  }
  // In a directory that may not be written the file keeps its old spelling.
  if (other_case) std::rename(choice->replaced.c_str(), path.c_str());
}

}  // namespace

void save_binary() { save_memory(SignalFormat::binary); }

void save_ascii() { save_memory(SignalFormat::ascii); }

void load_signal() {
  std::optional<FileChoice> choice = load_dialog();
  if (!choice) return;
  std::string path = signal_file_path(choice->name);
  std::string found = choice->name.empty() ? std::string() : find_file_case_blind(path);
  SignalMemory m = memory(choice->memory);
  int result = found.empty() ? kSignalNotOpened : read_signal_file(found.c_str(), m);
  if (result == kSignalNotOpened) {
    report_path_error(18, "Open '%s' error.", path);
  } else if (result == kSignalRefused) {
    report_path_error(26, "I/O Error with file '%s' !", found);
  } else {
    set_file_name(m.descriptor, choice->name);
  }
}
