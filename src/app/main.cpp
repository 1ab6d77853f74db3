// The corvane program: hands the command line to the workbench.
#include "app/workbench.h"

int main(int argc, char** argv) { return run_workbench(argc, argv); }
