// The serial line driver: one port, its line parameters, the receive ring
// (head advanced by the poll, tail by the reader, both masked by size - 1),
// the status words, the quiet-time wait and the PM97 command exchange.
#include "acquire/serial_line.h"

#include <new>
#include <vector>

#include "pc/pc.h"
#include "pc/serial.h"

namespace {

// How long a headless run lets the line answer per tick of waiting: the
// headless clock does not run by itself, but the instrument on the line does.
constexpr int kHeadlessTickWaitMs = 50;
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
  line.received = true;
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
  const int host_port = pc::serial_open(pc::serial_device_path(), baud_rate, parity, data_bits, stop_bits);
  if (host_port < 0) return kLineNoDevice;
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

uint16_t line_set(int baud_rate, char parity, int data_bits, int stop_bits) {
  line.baud_rate = baud_rate;
  line.parity = upper_parity(parity);
  line.data_bits = data_bits;
  line.stop_bits = stop_bits;
  return line_reinit();
}

uint16_t line_reinit() {
  line.head = line.tail = 0;
  if (line.open) {
    pc::serial_set_line(line.host_port, line.baud_rate, line.parity, line.data_bits, line.stop_bits);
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
  uint8_t chunk[256];
  for (;;) {
    const size_t room = ring_room();
    if (room == 0) return;
    const size_t n = pc::serial_read(line.host_port, chunk, room < sizeof chunk ? room : sizeof chunk);
    if (n == 0) return;
    for (size_t i = 0; i < n; ++i) store_received(chunk[i]);
  }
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
  if (line.open) pc::serial_discard_input(line.host_port);
  return pc::serial_modem_status(line.host_port);
}

uint16_t line_wait_quiet(int32_t ticks) {
  line.received = false;
  uint32_t since = pc::ticks();
  for (;;) {
    line_poll();
    if (line.received) {
      line.received = false;
      since = pc::ticks();
    }
    if (ticks <= 0 || elapsed_ticks(since, pc::ticks()) >= static_cast<uint32_t>(ticks)) break;
    // Wake early for a character; otherwise one tick passes.
    const int wait_ms = pc::is_headless() ? kHeadlessTickWaitMs : 0;
    const bool more = line.open && ring_room() > 0 && pc::serial_wait_readable(line.host_port, wait_ms);
    if (!more) pc::sleep_ticks(1);
  }
  return status_now();
}

void line_close() {
  if (!line.open) return;
  pc::serial_close(line.host_port);
  line.host_port = -1;
  line.ring.clear();
  line.ring.shrink_to_fit();
  line.mask = 0;
  line.head = line.tail = 0;
  line.received = false;
  line.open = false;
}

bool line_is_open() { return line.open; }

int pm97_command(const char* command, int32_t ticks) {
  line_send_string(command);
  line_wait_quiet(ticks);
  if (!(line_status() & kLineDataWaiting)) return 33;
  return (line_receive() & 0xFF) == '0' ? 0 : 34;
}
