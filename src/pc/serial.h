// The PC's serial port as the host offers it: a serial device opened in raw
// mode through termios, with the line settings of a UART (baud rate, parity,
// data and stop bits), read without blocking. The workbench's serial driver
// keeps its own ring and status words on top of this.
// The device is named by the environment variable CORVANE_SERIAL; without it
// the first serial port, "/dev/ttyS0", is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

constexpr const char* kDefaultSerialDevice = "/dev/ttyS0";

// The device path: CORVANE_SERIAL when set and not empty, else the default.
const char* serial_device_path();

// The host speed a requested baud rate runs at: the standard speed nearest to
// the rate the UART's divisor gives (115200 / (115200 / baud)).
int serial_host_speed(int baud_rate);

// Opens the device in raw mode, non-blocking, with the given line settings
// (parity 'N', 'E' or 'O'; 5 to 8 data bits; 1 or 2 stop bits). Returns a port
// handle (>= 0), or -1 when the device cannot be opened or set up.
int serial_open(const char* path, int baud_rate, char parity, int data_bits, int stop_bits);
// Changes the line settings of an open port; 0, or -1 on failure.
int serial_set_line(int port, int baud_rate, char parity, int data_bits, int stop_bits);
// Discards what the host received but nobody has read yet.
void serial_discard_input(int port);
// Reads what has arrived, at most `size` bytes, without waiting; the count
// (0 when nothing is there or on error). A character received with a parity or
// framing error reads as 0, as the UART's receive handler stores it.
size_t serial_read(int port, uint8_t* out, size_t size);
// Writes one byte, waiting until the host accepted it (bounded); 0 or -1.
int serial_write(int port, uint8_t byte);
// Waits at most `milliseconds` for something to read; true when there is.
bool serial_wait_readable(int port, int milliseconds);
// The modem status register as the UART shows it (CTS 10h, DSR 20h, RI 40h,
// DCD 80h); 0 when the device has no modem lines (a pseudo-terminal).
uint8_t serial_modem_status(int port);
void serial_close(int port);

}  // namespace pc
