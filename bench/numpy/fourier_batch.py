#!/usr/bin/python3
"""fourier_batch.py IN_DIR OUT_DIR: what examples/fourier_batch.sh does, as one numpy script,
the yardstick of the batch benchmarks: the spectrum (forward transform with
1/N) of every binary signal file of IN_DIR saved under its name in OUT_DIR,
and the moments of each spectrum's modulus in OUT_DIR/moments.txt."""
import glob
import os
import struct
import sys

import numpy as np


def read_ffd(path):
    b = open(path, 'rb').read()
    end = b.index(b'\n', 2)
    n = struct.unpack('<h', b[end + 1:end + 3])[0]
    values = np.frombuffer(b[end + 3:end + 3 + 16 * n], '<f8')
    return b[2:end], values[:n] + 1j * values[n:]


def write_ffd(path, domain, description, z):
    with open(path, 'wb') as f:
        f.write(domain + b'B' + description + b'\n' + struct.pack('<h', len(z)))
        f.write(z.real.astype('<f8').tobytes() + z.imag.astype('<f8').tobytes())


def moments(x):
    n = len(x)
    mean = x.mean()
    s = x - mean
    var = (s * s).sum() / (n - 1)
    sdev = np.sqrt(var)
    return (mean, np.abs(s).mean(), sdev, var, (s ** 3).sum() / (n * sdev * var),
            (s ** 4).sum() / (n * var * var) - 3.0, x.min(), x.max())


def main(in_dir, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    lines = []
    for path in sorted(glob.glob(os.path.join(in_dir, '*.ffd'))):
        description, z = read_ffd(path)
        spectrum = np.fft.fft(z) / len(z)
        name = os.path.basename(path)
        write_ffd(os.path.join(out_dir, name), b'F', description, spectrum)
        lines.append(name + ''.join(' %.3e' % v for v in moments(np.abs(spectrum))))
    with open(os.path.join(out_dir, 'moments.txt'), 'w') as f:
        f.write('# file mean average_deviation standard_deviation variance skewness kurtosis minimum maximum\n')
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
