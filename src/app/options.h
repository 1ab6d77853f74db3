// The operations that reach outside the signal work: the "Default options" form
// (main-menu key O, command SOP), a DOS command line (key D, command DOS) and a
// user task (key U, command XUT).
//
// User tasks. A task is the program user_task_path + name + ".exe", started with
// its own path as argv[0] and four arguments naming POSIX shared memory objects
// (shm_open) in place of the far addresses a DOS task received:
//   argv[1] "/corvane-<pid>-re"       memory 0's 1024 real parts (doubles), then memory 1's
//   argv[2] "/corvane-<pid>-im"       memory 0's 1024 imaginary parts, then memory 1's
//   argv[3] "/corvane-<pid>-desc"     the two 32-byte memory descriptors, memory 0 first
//   argv[4] "/corvane-<pid>-settings" the 500-byte settings block of "SYSPAR.FFT"
// The task maps them read-write; what it wrote there is copied back into the
// workbench when it ends, and the objects are unlinked.
#pragma once

// The options form: points, printer, plot screen mode and text rows, window
// scheme, the four paths, and the question that opens the colour set-up.
void options_form();

// Asks for a command line and runs it through the command processor.
void dos_command();

// Asks for a user task ("?" lists the "cx*.exe" files of the user-task path)
// and runs it on the shared blocks.
void user_task();

// Called when "Edit Graphical Parameters" is answered Y; null until the graphic
// colour set-up exists, and then nothing happens.
extern void (*graphic_colour_setup)();
