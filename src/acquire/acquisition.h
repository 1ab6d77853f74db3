// The acquisition of a waveform from the PM97 instrument: the interface probe
// and close of start-up and shutdown, the set-up form (command SAC) and the
// acquisition itself (command XAD), which fills the active memory with 512 points.
// The instrument is on the serial device named by CORVANE_SERIAL ("/dev/ttyS0"
// by default).
#pragma once

// The start-up probe: 1, the interface is present (whether the device opens is
// found out by each acquisition).
int adc_probe();
// The shutdown of the interface: nothing is left open between acquisitions.
void adc_close();

void acquisition_setup();
void acquire_waveform();
