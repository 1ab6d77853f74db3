// Moments of the amplitude distribution of the active memory: the moments
// routine and the "Two_parameters statistics." screen, whose minimum and maximum
// become the class limits of the class analysis.
#pragma once

struct Moments {
  double ave;   // mean
  double adev;  // average absolute deviation
  double sdev;  // standard deviation
  double var;   // variance, n - 1 divisor
  double skew;  // skewness
  double curt;  // excess kurtosis
};

// The moments of data[0] .. data[n-1]. Fewer than 2 values: error 5 and -1, no
// results. A variance of exactly 0: error 6, skewness and kurtosis 0, result 0.
int moment(const double* data, int n, Moments* out);

// The statistics screen of the active memory's real parts (statistics key D,
// command "CMD").
void moments_report();
