// The graphical study of the class analysis: observed counts as one vertical bar
// per class value, the fitted normal law as a polyline, and the title line.
#pragma once

// The drawing and title routines plot_graph runs for the study.
void draw_class_graph();
void draw_class_title();
// Draws the last analysis (class_study, curves 0 and 1) with plot_graph and runs
// the graphic menu; returns plot_graph's result (the analysis reports non-zero).
int class_graph();
// Installs class_graph as the class analysis's graph (at start-up).
void install_class_graph();
