// The label buffer and the label dialog.
#include "files/label.h"

#include <cstring>

#include "core/session.h"
#include "ui/form.h"
#include "ui/window.h"

char label_buffer[20];

void reset_label_buffer() { label_buffer[0] = '\0'; }

void label_memory() {
  WindowHandle w = w_open(23, 7, 35, 3);
  if (w == kNoWindow) return;
  w_umessage(w, " Set Label ");
  FieldHandle f = create_field("Description  ", "___________________");
  if (f != kNoField) {
    f_range(f, kClassPrintable);
    f_append(w, 1, 1, f);
    f_setbuffer(f, label_buffer);
    f_batch(w, kNoField);
    char text[sizeof label_buffer + 1] = "";
    f_getstring(f, text, sizeof text);
    // Copies at most 19 characters; the next line supplies the terminator that strncpy omits when
    // the text fills them.
    std::strncpy(label_buffer, text, sizeof label_buffer - 1);
    label_buffer[sizeof label_buffer - 1] = '\0';
  }
  w_close(w);
  // Runs even when no field could be made: the description then takes the buffer unchanged. Any
  // active_memory other than 1 selects memory 0.
  set_description(memory(session.active_memory == 1 ? 1 : 0).descriptor, label_buffer);
}
