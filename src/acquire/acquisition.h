// The acquisition of a waveform from the PM97 instrument: the interface probe
// and close of start-up and shutdown, the set-up form (command SAC) and the acquisition
// itself (command XAD), which fills the active memory with 512 points.
// The instrument is on the port chosen in the set-up form (kept in
// "zqport.txt"), CORVANE_SERIAL coming first, "/dev/ttyS0" without either.
#pragma once

// The start-up probe: reads the kept port choice; 1, the interface is present
// (whether the device opens is found out by each acquisition).
int adc_probe();
// The shutdown of the interface: nothing is left open between acquisitions.
void adc_close();

void acquisition_setup();
void acquire_waveform();
