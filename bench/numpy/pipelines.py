#!/usr/bin/python3
"""pipelines.py N DIR: the batch of the batch benchmark as one numpy script, its
yardstick: N times the workbench's default dual sine (512 points, 10 Hz 1 V and
50 Hz 0.5 V), its spectrum (forward transform with 1/N), the moments of the
spectrum's real parts, and the spectrum saved as a binary signal file
DIR/R00000.ffd, DIR/R00001.ffd, ..."""
import os
import struct
import sys

import numpy as np

from fourier_batch import moments  # the moments as the workbench computes them


def main(count, out_dir):
    n = 512
    x = np.arange(n) / n
    for k in range(count):
        signal = np.sin(2 * np.pi * 10 * x) + 0.5 * np.sin(2 * np.pi * 50 * x)
        spectrum = np.fft.fft(signal) / n
        moments(spectrum.real)
        with open(os.path.join(out_dir, 'R%05d.ffd' % k), 'wb') as f:
            f.write(b'FBDual sinus\n' + struct.pack('<h', n))
            f.write(spectrum.real.astype('<f8').tobytes() + spectrum.imag.astype('<f8').tobytes())


if __name__ == '__main__':
    main(int(sys.argv[1]), sys.argv[2])
