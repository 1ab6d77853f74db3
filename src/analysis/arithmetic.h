// Memory arithmetic: the compatibility check, the result description, ADD,
// SUB, MUL, DIV of memory 0 with memory 1, FACTOR, and the complex operators
// applied to the active memory with the other memory as second operand.
#pragma once

#include <cstdint>

// Reports error 21 for differing point counts, then for differing domains;
// returns the number of failed tests (0, 1 or 2).
int check_compatible();
// Copies the text into the active memory's description (cut to 19 characters).
void set_result_description(const char* text);

// [0] + [1], [0] - [1], [0] * [1], [0] / [1] into the active memory.
void memory_add();
void memory_sub();
void memory_mul();
// Returns the number of points left unchanged because their divisor was 0 + 0j.
int memory_div();
// The factor dialog, then every point of the active memory scaled.
void memory_factor();

// The factor dialog: a factor in -10000..+10000, starting at 1.0. Returns
// false when its window cannot be opened; after Esc the field's value is used.
bool ask_scale_factor(double* factor);

// Applies the operator `key` (A S Y D F R I C O G P T) to points 0..count-1 of
// the active memory, the other memory giving the second operand.
void complex_op(int key, int16_t count);
// The complex operator submenu; writes "COMPLEX OP" when it is left.
void complex_operator_menu();
