// The labels of an axis's ticks: "%5.3lf" of each value, or, where two of them
// would read the same (values too close for three decimals), the shortest
// "%.Ng" form that tells every label of the axis apart.
#pragma once

#include <string>
#include <vector>

// The values of the ticks from `first` by `step` while not above `last`; the
// ticks end where the step is lost in rounding.
std::vector<double> tick_values(double first, double last, double step);

// One label per value, in order.
std::vector<std::string> tick_labels(const std::vector<double>& values);
