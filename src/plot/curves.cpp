// The two curve arrays shared by the memory plots and the statistics; zero at
// program load and kept for the whole run.
#include "plot/curves.h"

double curves[2][1024];
