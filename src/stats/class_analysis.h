// Class analysis: the real parts of the active memory counted into equally
// spaced classes, the histogram's mean and sigma, a fitted normal law with its
// "Khi^2" distance, the optional graph and the discriminator output.
#pragma once

struct ClassStudy {
  int class_count = 0;
  double lower = 0.0, upper = 0.0;  // class values of the first and the last class
  double scale = 0.0, offset = 0.0; // class position p = scale * x + offset
  int points = 0;                   // values examined (the current number of points)
  int used = 0;                     // values counted into a class
  double mean = 0.0, sigma = 0.0;   // of the histogram, both divided by `points`
  bool fitted = false;              // false when sigma is 0: no law, no chi-square
  double chi2 = 0.0;
  double y_max = 0.0;               // largest observed or expected count, from 0
};

// The value of class k: (k - offset) / scale.
double class_value(const ClassStudy& study, int k);

// Counts values[0 .. n-1] into `class_count` classes from `lower` to `upper`
// (2 <= class_count <= 1024, upper > lower, 0 <= n <= 1024) into observed[k];
// values below or above the range are left out when `reject`, otherwise counted
// into the first or the last class. Fits the normal law into expected[k] when
// sigma is not 0. Both arrays are zeroed first over max(n, class_count) entries.
ClassStudy study_classes(const double* values, int n, int class_count, double lower, double upper,
                         bool reject, double* observed, double* expected);

// The last analysis; the arrays are curve 0 (observed) and curve 1 (expected).
extern ClassStudy class_study;

// The graphical study: draws the histogram bars and the fitted law of
// `class_study` with plot_graph and runs the graphic menu; returns plot_graph's
// result (non-zero is reported as error 7). Installed by the plotting work; while
// it is null, answering Y to the graph question draws nothing.
extern int (*class_graph_hook)();

// The dialog, the counts on the screen, the graph question and the retrieval
// question (statistics key C, command "CCA").
void class_analysis();
