// The memory plots: the " Setup Graphical Mode " dialog, the conversion of the
// memories into the chosen scale (curves), the search for the value range with
// its rounded scales, and the drawing and title routines that plot_graph runs
// for them.
#pragma once

// The setup dialog: edits plot_scale, pattern1, pattern2, first_point, last_point.
void setup_graph();

// Fills curves[curve] (0 or 1) from memory `memory_index` (0 or 1) in the scale
// params.plot_scale; returns the memory's nb_points.
int convert_points(int curve, int memory_index);

// Plots the memories: curve 0 the active memory, curve 1 the other one when
// pattern2 is not '-'. With `show_dialog` the scales dialog proposes the Y scale;
// without it the rounded scale is taken at once. Failures go to the error box.
void plot_memories(int show_dialog);
// The two forms the menus and commands call: with the scales dialog ((P)lot,
// command PLM) and without it ((E)xecute_an_autoplot, command PAM).
void plot_with_dialog();
void plot_autoplot();

// Rounds `value` outwards at its third significant digit: direction '+' up,
// '-' down (123.45 gives 124 and 122, 0.5 gives 0.501 and 0.499).
void propose_scale(double& value, char direction);

// The phase of (re, im) in degrees, from -90 to 270, by the workbench's rule.
double phase_degrees(double re, double im);

// The routines installed into plot_graph by plot_memories.
void draw_curves();
void draw_title();
