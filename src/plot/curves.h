// The converted curves of the last memory plot: curve 0 the active memory, curve 1
// the other one, in the chosen scale. The statistics borrow both arrays as scratch
// space (the moments' work array, the class counts), so a plot conversion and a
// statistics run overwrite each other.
#pragma once

extern double curves[2][1024];
