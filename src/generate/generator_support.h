// What the generator dialogs share: making a field, the bounds of the range
// check, the letter answers, the delay-and-duration pair of a gate, and the
// record the generators fill.
#pragma once

#include <cstddef>

#include "core/session.h"
#include "core/system_parameters.h"
#include "ui/form.h"

// create_field (start-clear), the character class, appended at column, row.
FieldHandle append_field(WindowHandle w, int column, int row, const char* prompt,
                         const char* template_text, int character_class);
// Bounds of the range check for the field of index `index`.
void set_bounds(int index, double lower, double upper);

// Validation functions: Esc always passes. A one-letter answer among Y, N, y, n
// or among U, G, u, g.
int check_yes_no(FieldHandle f, int key);
int check_uniform_gaussian(FieldHandle f, int key);
// A gate's delay (range check; remembers the value each time it is accepted)
// and duration (range check, and refused when it plus the delay as last
// accepted exceeds 1). begin_gate_checks gives the delay the form starts with.
void begin_gate_checks(double delay);
int check_gate_delay(FieldHandle f, int key);
int check_gate_duration(FieldHandle f, int key);

// A double of the settings record by its offset (the record is packed: its
// doubles are copied, never addressed).
double read_setting(size_t offset);
void write_setting(size_t offset, double value);

// The number of points a generation produces: current_nb_points, held to 0..1024.
int generation_count();
// Starts a generation of n points into memory m: generated_length = n, re and
// im of points 0..n-1 cleared, nb_points, description and domain 'T' set.
void begin_record(SignalMemory m, int n, const char* description);
