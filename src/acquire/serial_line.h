// The serial line driver of the acquisition: the line parameters and the UART
// values they give, a receive ring of 2^k bytes filled by the driver's poll
// (the place of the UART's receive interrupt), the BIOS-style status words, the
// quiet-time wait that ends every reception, and the one-command exchange with
// the PM97 (a command, the quiet time, the acknowledge '0').
#pragma once

#include <cstddef>
#include <cstdint>

// Status word bits: high byte the line status AND 7Eh, with 0100h set when the
// ring holds unread characters; low byte the modem status.
constexpr uint16_t kLineDataWaiting = 0x0100;
constexpr uint16_t kLineTransmitEmpty = 0x2000;
// Receive word: 8000h set when the ring was empty; the character in the low byte.
constexpr uint16_t kLineRingEmpty = 0x8000;

// The divisor latch for a baud rate: 115200 / rate (integer division), held to
// 1..65535 for rates the UART cannot run (0 or negative, above 115200).
int uart_divisor(int baud_rate);
// The line control value: data bits - 5, + 4 for 2 stop bits, + 18h for even
// parity or 08h for odd ('N', 'E', 'O', either case).
int uart_line_control(char parity, int data_bits, int stop_bits);
// The status word from a line status, a modem status and whether unread
// characters wait.
uint16_t line_status_word(uint8_t line_status, uint8_t modem_status, bool data_waiting);

// The speed the line runs at for a baud rate: the rate the divisor gives,
// 115200 / divisor, to the nearest baud (14400 for 14400, 5009 for 5000).
int line_speed(int baud_rate);

// Results of line_open.
enum : int { kLineOpened = 0, kLineNoRing = 1, kLineNoDevice = 2 };

// Opens the port (1 or 2; the host device is the same, pc::serial_device_path)
// with a ring of ring_size bytes (a power of two) and the line parameters, and
// re-initialises it. 0 on success; 1 when the ring cannot be allocated (a size
// that is not a power of two, too); 2 when the device cannot be opened, and
// line_open_error() then gives the host's reason (an errno value). On failure
// nothing is changed.
int line_open(int ring_size, int port, int baud_rate, char parity, int data_bits, int stop_bits);
int line_open_error();
// Sets the line parameters, then re-initialises; the status word.
uint16_t line_set(int baud_rate, char parity, int data_bits, int stop_bits);
// Programs the line again with the current parameters and empties the ring
// (and what the host holds unread); the status word.
uint16_t line_reinit();
uint16_t line_send_byte(uint8_t byte);
void line_send_string(const char* text);
// The next character of the ring, or kLineRingEmpty when there is none.
uint16_t line_receive();
uint16_t line_status();
// Empties the ring; the modem status.
uint8_t line_flush();
// Returns once `ticks` clock ticks have passed since the last character
// arrived (or since the call, when none arrives); the status word. Two things
// end it sooner, as line_wait_end() tells afterwards: the interrupt check
// asking to stop, and a line that keeps sending past the time the expected
// answer of `expected_chars` characters takes at the line speed, plus
// `grace_ms` of real time (headless too), whatever the quiet time. When
// `answer_length` is given and tells the answer's length from what has come
// of it (unread in the ring), the rest of the answer is expected no longer
// than that length takes.
enum LineWaitEnd : int { kLineQuiet = 0, kLineCancelled = 1, kLineOverrun = 2 };
constexpr int kLineGraceMs = 5000;
// The length in characters of an answer from its first `count` characters;
// -1 while they do not tell it.
using LineAnswerLength = int (*)(const uint8_t* received, size_t count);
uint16_t line_wait_quiet(int32_t ticks, int expected_chars = 1, int grace_ms = kLineGraceMs,
                         LineAnswerLength answer_length = nullptr);
LineWaitEnd line_wait_end();
// Called again and again while a wait on the line runs; true ends the wait
// (the user asked to stop). None by default.
using LineInterrupt = bool (*)();
void line_set_interrupt(LineInterrupt check);
void line_close();
bool line_is_open();

// Moves what the host received into the ring, as the receive interrupt would;
// called by line_receive, line_status and line_wait_quiet. What the ring has
// no room for waits in the driver's backlog, so none is lost, and it still
// counts as arrived for the quiet time.
void line_poll();

// The PM97 exchange of one command: sends it, waits for quiet for `ticks`
// ticks, then reads the acknowledge. 0 when it is '0'; 33 when nothing
// arrived or the wait was interrupted; 34 when the first character is anything
// else or the line kept sending past the expected answer (`expected_chars`
// characters, or what `answer_length` tells) and its grace (the error numbers).
int pm97_command(const char* command, int32_t ticks, int expected_chars = 1,
                 LineAnswerLength answer_length = nullptr);
