// The acquisition of a waveform from the instrument: the interface probe and
// close of start-up and shutdown, the set-up form (command SAC) and the
// acquisition itself (command XAD), which fills the active memory with 512
// points from the PM97, or the options' point count from the sound card or a
// sigrok device. The instrument is the one chosen in the set-up form's Port
// field (kept in "zqport.txt"), CORVANE_INSTRUMENT then CORVANE_SERIAL coming
// first, the PM97 on "/dev/ttyS0" without any.
#pragma once

// The start-up probe: reads the kept port choice; 1, the interface is present
// (whether the device opens is found out by each acquisition).
int adc_probe();
// The shutdown of the interface: nothing is left open between acquisitions.
void adc_close();

void acquisition_setup();
void acquire_waveform();
