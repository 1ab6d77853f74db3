// The PC's serial port as the host offers it: a serial device opened in raw
// mode at an exact line speed (any number of baud), held by this program alone
// while it is open, read without blocking; which device stands for the port;
// and the serial ports this machine has. The workbench's serial driver keeps
// its own ring and status words on top of this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

constexpr const char* kDefaultSerialDevice = "/dev/ttyS0";

// ---- Which device -----------------------------------------------------------

// The device in use: CORVANE_INSTRUMENT when set and not empty, then
// CORVANE_SERIAL; else the device the user chose; else the default,
// "/dev/ttyS0". It may name an instrument other than a serial one
// ("sound", "sigrok:demo": see pc/instrument.h).
const char* serial_device_path();
// The user's choice (empty: none, the default applies); kept until changed or
// until the virtual PC is reset.
void choose_serial_device(const char* path);
const char* chosen_serial_device();
// True when CORVANE_INSTRUMENT or CORVANE_SERIAL names the device, whatever
// the user chose.
bool serial_device_overridden();

// The serial ports present, by their device files: ttyS* with a UART behind
// them, then ttyUSB*, ttyACM* and serial/by-id/*, each group in natural order
// (ttyS2 before ttyS10). Paths are under the device directory.
std::vector<std::string> serial_ports_present();
// The directory the ports are looked for in ("/dev"; tests point it elsewhere).
void set_serial_device_directory(const char* directory);

// The group that may read and write a device, when its mode lets a group do
// so ("dialout" for a serial port on Debian); "" otherwise, and for root's group.
std::string serial_device_group(const char* path);

// ---- The open port ----------------------------------------------------------

// Opens the device in raw mode, non-blocking, at `speed` baud exactly, with
// parity 'N', 'E' or 'O', 5 to 8 data bits and 1 or 2 stop bits. The port is
// locked (flock) and made exclusive (TIOCEXCL) while it is open, so a second
// opener, root included, is refused. Returns a port handle (>= 0), or -1 with
// errno set: ENOENT (no such device), EACCES (not allowed), EBUSY (another
// program holds it), ENOTTY (not a serial device), or what the host said.
int serial_open(const char* path, int speed, char parity, int data_bits, int stop_bits);
// Changes the line settings of an open port, after what was sent has left the
// line; 0, or -1 on failure.
int serial_set_line(int port, int speed, char parity, int data_bits, int stop_bits);
// Discards what the host received but nobody has read yet.
void serial_discard_input(int port);
// Reads what has arrived, at most `size` bytes, without waiting; the count
// (0 when nothing is there or on error). A character received with a parity or
// framing error reads as 0, as the UART's receive handler stores it.
size_t serial_read(int port, uint8_t* out, size_t size);
// Writes one byte, waiting until the host accepted it (bounded); 0 or -1.
int serial_write(int port, uint8_t byte);
// Waits at most `milliseconds` for something to read; true when there is. The
// display is brought up to date first: what was drawn is seen while the
// program waits on the line.
bool serial_wait_readable(int port, int milliseconds);
// The modem status register as the UART shows it (CTS 10h, DSR 20h, RI 40h,
// DCD 80h); 0 when the device has no modem lines (a pseudo-terminal).
uint8_t serial_modem_status(int port);
// Clears the exclusive mode and the lock, then closes the device, so that the
// port is free for the next opener even while another process still holds it.
void serial_close(int port);

}  // namespace pc
