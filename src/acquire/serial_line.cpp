// The serial line driver: one port, its line parameters, the receive ring
// (head advanced by the poll, tail by the reader, both masked by size - 1) and
// the backlog behind it, the status words, the quiet-time wait with its way
// out, and the PM97 command exchange.
#include "acquire/serial_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "pc/pc.h"
#include "pc/serial.h"

namespace {

// How long one tick lasts in real time. A headless run waits this long for
// the line per tick of its clock: that clock does not run by itself, but the
// instrument on the line does.
constexpr double kTickMs = 1000.0 / pc::kTicksPerSecond;
constexpr int kTickWaitMs = static_cast<int>(kTickMs + 0.5);
// What arrived while the ring was full waits here; past this much, the newest
// characters are dropped (they still count as arrived).
constexpr size_t kBacklogLimit = 65536;
// The host transmitter accepts bytes as they come: holding register and shift
// register always empty.
constexpr uint8_t kLineStatusIdle = 0x60;

struct SerialLine {
  int host_port = -1;
  int port = 1;
  int baud_rate = 1200;
  char parity = 'N';
  int data_bits = 8;
  int stop_bits = 1;
  std::vector<uint8_t> ring;
  uint16_t mask = 0;
  uint16_t head = 0;
  uint16_t tail = 0;
  bool received = false;
  bool open = false;
  std::vector<uint8_t> backlog;  // arrived, not yet in the ring, from backlog_start on
  size_t backlog_start = 0;
  int open_error = 0;
  LineWaitEnd wait_end = kLineQuiet;
  LineInterrupt interrupt = nullptr;
};
SerialLine line;

char upper_parity(char parity) { return (parity >= 'a' && parity <= 'z') ? parity - 32 : parity; }

bool data_waiting() { return line.head != line.tail; }
// Characters the ring can still take: it holds size - 1 unread before head meets tail.
size_t ring_room() { return line.mask - ((line.head - line.tail) & line.mask); }

uint16_t status_now() {
  return line_status_word(kLineStatusIdle, pc::serial_modem_status(line.host_port), data_waiting());
}

// The receive handler: one character into the ring.
void store_received(uint8_t byte) {
  line.head = (line.head + 1) & line.mask;
  line.ring[line.head] = byte;
}

void clear_backlog() {
  line.backlog.clear();
  line.backlog_start = 0;
}

// Real milliseconds that `count` characters take on the line as it is set:
// a start bit, the data bits, the parity bit, the stop bits each.
double characters_ms(int count) {
  const int bits = 1 + line.data_bits + (line.parity == 'E' || line.parity == 'O' ? 1 : 0) + line.stop_bits;
  return count * bits * 1000.0 / line_speed(line.baud_rate);
}

// What has arrived and is not read yet: the ring from tail on, then the backlog.
std::vector<uint8_t> unread_characters() {
  std::vector<uint8_t> unread;
  for (uint16_t i = line.tail; i != line.head;) {
    i = (i + 1) & line.mask;
    unread.push_back(line.ring[i]);
  }
  unread.insert(unread.end(), line.backlog.begin() + static_cast<std::ptrdiff_t>(line.backlog_start),
                line.backlog.end());
  return unread;
}

uint32_t elapsed_ticks(uint32_t since, uint32_t now) {
  return (now + pc::kTicksPerDay - since) % pc::kTicksPerDay;
}

}  // namespace

int uart_divisor(int baud_rate) {
  if (baud_rate <= 0) return 65535;
  const int divisor = 115200 / baud_rate;
  if (divisor < 1) return 1;
  return divisor > 65535 ? 65535 : divisor;
}

int uart_line_control(char parity, int data_bits, int stop_bits) {
  int value = data_bits - 5;
  if (stop_bits == 2) value += 4;
  parity = upper_parity(parity);
  if (parity == 'E') value += 0x18;
  if (parity == 'O') value += 0x08;
  return value;
}

uint16_t line_status_word(uint8_t line_status, uint8_t modem_status, bool waiting) {
  uint16_t high = line_status & 0x7E;
  if (waiting) high |= 0x01;
  return static_cast<uint16_t>(high << 8 | modem_status);
}

int line_speed(int baud_rate) {
  return static_cast<int>(std::lround(115200.0 / uart_divisor(baud_rate)));
}

int line_open(int ring_size, int port, int baud_rate, char parity, int data_bits, int stop_bits) {
  if (line.open) line_close();
  if (ring_size < 2 || ring_size > 32768 || (ring_size & (ring_size - 1)) != 0) return kLineNoRing;
  std::vector<uint8_t> ring;
  try {
    ring.assign(static_cast<size_t>(ring_size) + 1, 0);
  } catch (const std::bad_alloc&) {
    return kLineNoRing;
  }
  parity = upper_parity(parity);
  const int host_port =
      pc::serial_open(pc::serial_device_path(), line_speed(baud_rate), parity, data_bits, stop_bits);
  if (host_port < 0) {
    line.open_error = errno;
    return kLineNoDevice;
  }
  line.open_error = 0;
  line.host_port = host_port;
  line.port = port;
  line.baud_rate = baud_rate;
  line.parity = parity;
  line.data_bits = data_bits;
  line.stop_bits = stop_bits;
  line.ring = std::move(ring);
  line.mask = static_cast<uint16_t>(ring_size - 1);
  line.open = true;
  line_reinit();
  return kLineOpened;
}

int line_open_error() { return line.open_error; }

uint16_t line_set(int baud_rate, char parity, int data_bits, int stop_bits) {
  line.baud_rate = baud_rate;
  line.parity = upper_parity(parity);
  line.data_bits = data_bits;
  line.stop_bits = stop_bits;
  return line_reinit();
}

uint16_t line_reinit() {
  line.head = line.tail = 0;
  clear_backlog();
  if (line.open) {
    pc::serial_set_line(line.host_port, line_speed(line.baud_rate), line.parity, line.data_bits,
                        line.stop_bits);
    pc::serial_discard_input(line.host_port);
  }
  return status_now();
}

uint16_t line_send_byte(uint8_t byte) {
  if (line.open) pc::serial_write(line.host_port, byte);
  return status_now();
}

void line_send_string(const char* text) {
  for (const char* c = text; *c; ++c) {
    // The holding register of the host line is always free: no waiting here.
    if (line_status() & kLineTransmitEmpty) line_send_byte(static_cast<uint8_t>(*c));
  }
}

void line_poll() {
  if (!line.open) return;
  // Everything the host has, first: arriving is what the quiet time watches.
  uint8_t chunk[256];
  for (;;) {
    const size_t n = pc::serial_read(line.host_port, chunk, sizeof chunk);
    if (n == 0) break;
    line.received = true;
    const size_t kept = line.backlog.size() - line.backlog_start;
    const size_t take = kept >= kBacklogLimit ? 0 : std::min(n, kBacklogLimit - kept);
    line.backlog.insert(line.backlog.end(), chunk, chunk + take);
  }
  while (line.backlog_start < line.backlog.size() && ring_room() > 0)
    store_received(line.backlog[line.backlog_start++]);
  if (line.backlog_start == line.backlog.size()) clear_backlog();
}

uint16_t line_receive() {
  line_poll();
  if (!data_waiting()) return static_cast<uint16_t>(status_now() | kLineRingEmpty);
  line.tail = (line.tail + 1) & line.mask;
  const uint8_t byte = line.ring[line.tail];
  return static_cast<uint16_t>((status_now() & 0xFF00) | byte);
}

uint16_t line_status() {
  line_poll();
  return status_now();
}

uint8_t line_flush() {
  line.head = line.tail = 0;
  clear_backlog();
  if (line.open) pc::serial_discard_input(line.host_port);
  return pc::serial_modem_status(line.host_port);
}

uint16_t line_wait_quiet(int32_t ticks, int expected_chars, int grace_ms, LineAnswerLength answer_length) {
  using Clock = std::chrono::steady_clock;
  // The quiet time does not count: a line that never goes quiet never ends it.
  const int grace = grace_ms > 0 ? grace_ms : 0;
  const auto after_ms = [](double ms) {
    return std::chrono::microseconds(static_cast<int64_t>(ms * 1000.0));
  };
  Clock::time_point deadline =
      Clock::now() + after_ms(characters_ms(expected_chars > 0 ? expected_chars : 0) + grace);
  bool length_known = false;
  line.wait_end = kLineQuiet;
  line.received = false;
  uint32_t since = pc::ticks();
  for (;;) {
    line_poll();
    if (line.received) {
      line.received = false;
      since = pc::ticks();
      // Once the answer tells its length, what is left of it is all to come.
      // An answer that has not told it within the expected characters never will.
      if (answer_length && !length_known) {
        const std::vector<uint8_t> unread = unread_characters();
        const int come = static_cast<int>(unread.size());
        const int length = answer_length(unread.data(), unread.size());
        length_known = length >= 0 || come >= expected_chars;
        if (length >= 0) {
          const int left = length > come ? length - come : 0;
          deadline = std::min(deadline, Clock::now() + after_ms(characters_ms(left) + grace));
        }
      }
    }
    if (ticks <= 0 || elapsed_ticks(since, pc::ticks()) >= static_cast<uint32_t>(ticks)) break;
    if (line.interrupt && line.interrupt()) {
      line.wait_end = kLineCancelled;
      break;
    }
    if (Clock::now() >= deadline) {
      line.wait_end = kLineOverrun;
      break;
    }
    // Wake early for a character; otherwise a tick passes (the terminal's
    // clock runs meanwhile, the headless clock is moved on).
    const bool more = line.open && pc::serial_wait_readable(line.host_port, kTickWaitMs);
    if (!more && (pc::is_headless() || !line.open)) pc::sleep_ticks(1);
  }
  return status_now();
}

LineWaitEnd line_wait_end() { return line.wait_end; }

void line_set_interrupt(LineInterrupt check) { line.interrupt = check; }

void line_close() {
  if (!line.open) return;
  pc::serial_close(line.host_port);
  line.host_port = -1;
  line.ring.clear();
  line.ring.shrink_to_fit();
  line.mask = 0;
  line.head = line.tail = 0;
  clear_backlog();
  line.received = false;
  line.open = false;
}

bool line_is_open() { return line.open; }

int pm97_command(const char* command, int32_t ticks, int expected_chars, LineAnswerLength answer_length) {
  line_send_string(command);
  // The command itself takes its time on the line before the answer can come.
  line_wait_quiet(ticks, static_cast<int>(std::strlen(command)) + expected_chars, kLineGraceMs,
                  answer_length);
  if (line.wait_end == kLineCancelled) return 33;
  if (line.wait_end == kLineOverrun) return 34;
  if (!(line_status() & kLineDataWaiting)) return 33;
  return (line_receive() & 0xFF) == '0' ? 0 : 34;
}
