// Looking at and changing the active memory's points: the paged listing on the
// console and the point-by-point editor.
#pragma once

// Lists points first..n-1 of the active memory, twenty lines to a page, with a
// pause line between pages ('/' there stops the listing).
void print_memory();
// Opens one window per point from the first one asked for, storing the typed
// real and imaginary parts, until Esc or the last point; empties the description.
void edit_memory();
