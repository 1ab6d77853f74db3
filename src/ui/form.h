// The form library: fields made of a prompt and a template of '_' placeholders,
// appended to windows, edited with the edit keys, checked against character
// classes or pictures and a validation function, and read back as strings and
// numbers. Every parameter dialog of the workbench is built on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/window.h"

// Identifies a field; 0 is the null handle. Handles are never reused: an
// operation given one that is not registered reports error 52.
using FieldHandle = int32_t;
constexpr FieldHandle kNoField = 0;

constexpr int kEnable = 1, kDisable = 0;

// Character class bits.
enum : int {
  kClassPrintable = 1, kClassLetters = 2, kClassDigits = 4, kClassSpace = 8,
  kClassSigns = 16, kClassPoint = 32,
};

// Validation result bits: 1 redraw, 2 accept, 4 refuse to leave the field.
enum : int { kValidateRedraw = 1, kValidateAccept = 2, kValidateRefuse = 4 };
using FieldValidator = int (*)(FieldHandle field, int key);
// The key a validation function is given when a form ended by Esc asks it about
// a field's text: no key is ending the field, so it shows no message. A text it
// refuses then gets back the value the field had when the form opened.
constexpr int kEscapeCheckKey = 0;
using FieldCall = int (*)(FieldHandle field);  // entry and exit functions; 1 = redraw

FieldHandle f_create(const char* prompt, const char* template_text);
int f_free(FieldHandle f);
int f_append(WindowHandle w, int column, int row, FieldHandle f);
int f_batch(WindowHandle w, FieldHandle start);
int f_process(WindowHandle w, int column, int row, FieldHandle f);
FieldHandle f_getfield(WindowHandle w, int index);
int f_count(WindowHandle w);
int f_range(FieldHandle f, int character_class);
int f_protect(FieldHandle f, int flag);
int f_return(FieldHandle f, int flag);
int f_startclear(FieldHandle f, int flag);
int f_echo(FieldHandle f, int echo);
int f_fillchar(FieldHandle f, int fill);
int f_calls(FieldHandle f, FieldCall entry, FieldCall exit);
int f_validate(FieldHandle f, FieldValidator validator, int mode);
int f_picture(FieldHandle f, const char* picture);
int f_setbuffer(FieldHandle f, const char* text);
int f_getstring(FieldHandle f, char* out, size_t out_size);
int f_setint(FieldHandle f, int value, int blank_pad, int sign, int right_justify);
int f_getint(FieldHandle f);
int f_setlong(FieldHandle f, int32_t value, int blank_pad, int sign, int right_justify);
int32_t f_getlong(FieldHandle f);
int f_setfloat(FieldHandle f, double value, int blank_pad, int sign);
double f_getfloat(FieldHandle f);

// The library-wide insert mode (off at start, kept across fields and forms).
bool f_insert_mode();
// The window whose form is being run by f_batch or f_process, or kNoWindow.
WindowHandle f_current_window();
// Frees every field and resets the insert mode. Tests.
void f_reset();

// The dialogs' usual way to make a field: f_create, then the start-clear flag.
FieldHandle create_field(const char* prompt, const char* template_text);

// The shared field bounds table: bounds per field index of the form being run.
constexpr int kMaxBoundedFields = 23;
struct FieldBounds {
  double upper[kMaxBoundedFields];
  double lower[kMaxBoundedFields];
};
extern FieldBounds field_bounds;
// Index of a field among the fields of the window being run, -1 if not there.
int field_index(FieldHandle f);
// True when the field's value lies within the bounds of its index.
bool in_bounds(FieldHandle f);
// The validation function most dialogs install: accepts Esc, refuses a value
// outside the bounds of the field's index.
int range_check(FieldHandle f, int key);
