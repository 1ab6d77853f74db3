// The serial line driver: the UART values of the line parameters, the status
// words, the receive ring over a pseudo-terminal (order, wrap-around, a full
// ring), flush and re-initialise, the quiet-time wait on the headless clock,
// and the one-command exchange with its acknowledge.
#include <termios.h>

#include <string>

#include "acquire/serial_line.h"
#include "fake_pm97.h"
#include "pc/serial.h"
#include "support/headless_test.h"

namespace {

TEST(UartValues, DivisorAndLineControlFromTheLineParameters) {
  const struct {
    int baud;
    int divisor;
  } divisors[] = {{19200, 6}, {9600, 12}, {1200, 96}, {300, 384}, {110, 1047},
                  {115200, 1}, {200000, 1}, {0, 65535}, {-5, 65535}};
  for (const auto& c : divisors) EXPECT_EQ(uart_divisor(c.baud), c.divisor) << c.baud;

  const struct {
    char parity;
    int data, stop, value;
  } controls[] = {{'N', 8, 1, 0x03}, {'E', 7, 2, 0x1E}, {'O', 8, 1, 0x0B}, {'n', 5, 1, 0x00},
                  {'e', 6, 1, 0x19}, {'O', 7, 2, 0x0E}, {'N', 6, 2, 0x05}};
  for (const auto& c : controls)
    EXPECT_EQ(uart_line_control(c.parity, c.data, c.stop), c.value)
        << c.parity << c.data << c.stop;
}

TEST(UartValues, HostSpeedIsTheStandardRateNearestTheDivisorsRate) {
  const struct {
    int baud, speed;
  } cases[] = {{110, 110}, {1200, 1200}, {9600, 9600}, {19200, 19200}, {150, 150},
               // 115200 / 23 = 5008.7: 4800 is nearer than 9600
               {5000, 4800}, {2000, 1800}, {0, 1200}};
  for (const auto& c : cases) EXPECT_EQ(pc::serial_host_speed(c.baud), c.speed) << c.baud;
}

TEST(StatusWord, LineStatusMaskedDataWaitingBitAndModemStatus) {
  const struct {
    uint8_t line, modem;
    bool waiting;
    uint16_t word;
  } cases[] = {{0xFF, 0x30, true, 0x7F30}, {0x61, 0x00, false, 0x6000}, {0x60, 0xB0, true, 0x61B0},
               {0x01, 0x00, false, 0x0000}, {0x80, 0x0F, false, 0x000F}};
  for (const auto& c : cases)
    EXPECT_EQ(line_status_word(c.line, c.modem, c.waiting), c.word)
        << std::hex << int(c.line) << " " << int(c.modem) << " " << c.waiting;
}

class SerialLineTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_TRUE(fake.ready());
    start("");
  }
  void TearDown() override {
    line_close();
    HeadlessTest::TearDown();
  }
  // What the ring returns until it says it is empty (at most `limit` characters).
  std::string drain(size_t limit = 4096) {
    std::string got;
    while (got.size() < limit) {
      const uint16_t word = line_receive();
      if (word & kLineRingEmpty) break;
      got += static_cast<char>(word & 0xFF);
    }
    return got;
  }
  FakePm97 fake;
};

TEST_F(SerialLineTest, OpenRefusesABadRingAndAMissingDevice) {
  EXPECT_EQ(line_open(1000, 1, 1200, 'N', 8, 1), kLineNoRing);
  EXPECT_FALSE(line_is_open());
  setenv("CORVANE_SERIAL", "/nonexistent/corvane-serial", 1);
  EXPECT_EQ(line_open(2048, 1, 1200, 'N', 8, 1), kLineNoDevice);
  EXPECT_FALSE(line_is_open());
  setenv("CORVANE_SERIAL", "", 1);
  EXPECT_STREQ(pc::serial_device_path(), "/dev/ttyS0");
}

TEST_F(SerialLineTest, HostLineTakesSpeedAndStopBitsAndTurnsBadCharactersIntoZero) {
  // A pseudo-terminal keeps the speed, the stop bits and the input flags (it
  // forces 8 bits without parity, so those are not seen here).
  const struct {
    int baud;
    char parity;
    int data, stop;
    tcflag_t stop_bit;
    speed_t speed;
  } cases[] = {{1200, 'N', 8, 1, 0, B1200},
               {9600, 'E', 7, 2, CSTOPB, B9600},
               {19200, 'O', 5, 1, 0, B19200},
               {110, 'N', 6, 2, CSTOPB, B110}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.baud << c.parity << c.data << c.stop);
    // The port handle of the host line is its file descriptor.
    const int port = pc::serial_open(pc::serial_device_path(), c.baud, c.parity, c.data, c.stop);
    ASSERT_GE(port, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(port, &t), 0);
    pc::serial_close(port);
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop_bit);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    // Parity and framing errors are checked on every line and neither ignored
    // nor marked, so such a character reads as 0.
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_FALSE(t.c_iflag & (IGNPAR | PARMRK));
  }
}

TEST_F(SerialLineTest, RingKeepsOrderAcrossWrapAroundAndLosesNothingWhenFull) {
  ASSERT_EQ(line_open(8, 1, 9600, 'N', 8, 1), kLineOpened);
  EXPECT_FALSE(line_status() & kLineDataWaiting);
  EXPECT_TRUE(line_status() & kLineTransmitEmpty);
  const uint16_t empty = line_receive();
  EXPECT_TRUE(empty & kLineRingEmpty);

  fake.send("abcde");
  line_wait_quiet(1);
  EXPECT_TRUE(line_status() & kLineDataWaiting);
  EXPECT_EQ(drain(), "abcde");
  // Head and tail now stand at 5: the next six wrap past the end of the ring.
  fake.send("ABCDEF");
  line_wait_quiet(1);
  EXPECT_EQ(drain(), "ABCDEF");
  // Ten characters for a ring of eight: seven fit, the rest wait with the host.
  fake.send("0123456789");
  line_wait_quiet(1);
  EXPECT_EQ(drain(7), "0123456");
  EXPECT_EQ(drain(), "789");
  EXPECT_FALSE(line_status() & kLineDataWaiting);
}

TEST_F(SerialLineTest, FlushAndReinitialiseEmptyTheRing) {
  ASSERT_EQ(line_open(2048, 1, 1200, 'N', 8, 1), kLineOpened);
  fake.send("xyz");
  line_wait_quiet(1);
  ASSERT_TRUE(line_status() & kLineDataWaiting);
  line_flush();
  EXPECT_FALSE(line_status() & kLineDataWaiting);
  fake.send("uvw");
  line_wait_quiet(1);
  ASSERT_TRUE(line_status() & kLineDataWaiting);
  EXPECT_FALSE(line_set(19200, 'N', 8, 1) & kLineDataWaiting);
  EXPECT_TRUE(line_receive() & kLineRingEmpty);
}

TEST_F(SerialLineTest, QuietWaitLastsItsTicksAfterTheLastCharacter) {
  ASSERT_EQ(line_open(2048, 1, 1200, 'N', 8, 1), kLineOpened);
  for (int32_t wait : {1, 2, 5}) {
    const uint32_t before = pc::ticks();
    line_wait_quiet(wait);
    EXPECT_EQ(pc::ticks() - before, static_cast<uint32_t>(wait)) << "quiet line, " << wait;
  }
  // A character at the start does not shorten the wait: it lasts its ticks
  // after that character, and the character is in the ring.
  fake.send("!");
  const uint32_t before = pc::ticks();
  line_wait_quiet(3);
  EXPECT_GE(pc::ticks() - before, 3u);
  EXPECT_EQ(drain(), "!");
}

TEST_F(SerialLineTest, SentStringsReachTheLineUnchanged) {
  ASSERT_EQ(line_open(2048, 1, 1200, 'N', 8, 1), kLineOpened);
  line_send_string("PC09600,N,8,1\r");
  line_send_byte(0xF1);
  EXPECT_EQ(fake.read_sent(15), std::string("PC09600,N,8,1\r\xF1"));
}

TEST_F(SerialLineTest, CommandExchangeReadsTheAcknowledge) {
  const struct {
    const char* reply;
    int result;
    const char* left;  // what stays in the ring after the acknowledge
  } cases[] = {{"", 33, ""}, {"0", 0, ""}, {"1", 34, ""}, {"05,", 0, "5,"}, {"A0", 34, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "reply '" << c.reply << "'");
    FakePm97 instrument;
    ASSERT_TRUE(instrument.ready());
    const std::string reply = c.reply;
    instrument.answer([reply](const std::string&) { return reply; });
    ASSERT_EQ(line_open(2048, 1, 1200, 'N', 8, 1), kLineOpened);
    EXPECT_EQ(pm97_command("AT\r", 2), c.result);
    EXPECT_EQ(drain(), c.left);
    line_close();
    instrument.stop();
    const auto commands = instrument.commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], "AT\r");
  }
}

}  // namespace
