// The serial line driver: the UART values of the line parameters, the exact
// line speeds, the status words, opening (the reasons of a refusal, the lock),
// the receive ring over a pseudo-terminal (order, wrap-around, a full ring),
// flush and re-initialise, the quiet-time wait on the headless clock and its
// two ways out, and the one-command exchange with its acknowledge.
#include <asm/termbits.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "acquire/pm97_block.h"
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

TEST(UartValues, LineRunsAtTheDivisorsRateToTheNearestBaud) {
  const struct {
    int baud, speed;
  } cases[] = {{110, 110},     {300, 300},     {1200, 1200},   {3600, 3600}, {7200, 7200},
               {9600, 9600},   {14400, 14400}, {19200, 19200},
               // 115200 / 23 = 5008.7 and 115200 / 57 = 2021.05: the UART's own rates
               {5000, 5009},   {2000, 2021},   {0, 2}};
  for (const auto& c : cases) EXPECT_EQ(line_speed(c.baud), c.speed) << c.baud;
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

TEST(SerialDeviceGroup, IsTheGroupThatMayReadAndWriteButNeverRoots) {
  const group* dialout = getgrnam("dialout");
  if (geteuid() != 0 || !dialout) GTEST_SKIP() << "needs root and a group dialout";
  char path[] = "/tmp/corvane-device-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const struct {
    gid_t group;
    mode_t mode;
    const char* named;
  } cases[] = {{dialout->gr_gid, 0660, "dialout"}, {dialout->gr_gid, 0620, ""}, {0, 0660, ""}};
  for (const auto& c : cases) {
    ASSERT_EQ(chown(path, static_cast<uid_t>(-1), c.group), 0);
    ASSERT_EQ(chmod(path, c.mode), 0);
    EXPECT_EQ(pc::serial_device_group(path), c.named) << c.group << " " << std::oct << c.mode;
  }
  unlink(path);
  EXPECT_EQ(pc::serial_device_group("/nonexistent/corvane-serial"), "");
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

// The settings of the line as the kernel holds them, speed in baud.
termios2 line_settings(int fd) {
  termios2 t{};
  EXPECT_EQ(ioctl(fd, TCGETS2, &t), 0);
  return t;
}

TEST_F(SerialLineTest, OpenRefusesABadRingAndAMissingDevice) {
  EXPECT_EQ(line_open(1000, 1, 1200, 'N', 8, 1), kLineNoRing);
  EXPECT_FALSE(line_is_open());
  setenv("CORVANE_SERIAL", "/nonexistent/corvane-serial", 1);
  EXPECT_EQ(line_open(2048, 1, 1200, 'N', 8, 1), kLineNoDevice);
  EXPECT_EQ(line_open_error(), ENOENT);
  EXPECT_FALSE(line_is_open());
  setenv("CORVANE_SERIAL", "", 1);
  EXPECT_STREQ(pc::serial_device_path(), "/dev/ttyS0");
  pc::choose_serial_device("/dev/ttyUSB3");
  EXPECT_STREQ(pc::serial_device_path(), "/dev/ttyUSB3");
  setenv("CORVANE_SERIAL", "/dev/ttyACM1", 1);
  EXPECT_STREQ(pc::serial_device_path(), "/dev/ttyACM1");  // the variable wins
  EXPECT_TRUE(pc::serial_device_overridden());
}

TEST_F(SerialLineTest, HostLineRunsAtTheExactSpeedWithItsStopBitsAndTurnsBadCharactersIntoZero) {
  // A pseudo-terminal keeps the speed, the stop bits and the input flags (it
  // forces 8 bits without parity, so those are not seen here).
  const struct {
    int baud;
    char parity;
    int data, stop;
    tcflag_t stop_bit;
  } cases[] = {{1200, 'N', 8, 1, 0}, {14400, 'E', 7, 2, CSTOPB}, {7200, 'O', 5, 1, 0},
               {3600, 'N', 8, 1, 0}, {110, 'N', 6, 2, CSTOPB},   {5000, 'N', 8, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.baud << c.parity << c.data << c.stop);
    ASSERT_EQ(line_open(2048, 1, c.baud, c.parity, c.data, c.stop), kLineOpened);
    // What the instrument's end of the line sees.
    termios2 t = line_settings(fake.master());
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop_bit);
    EXPECT_EQ(static_cast<int>(t.c_ospeed), line_speed(c.baud));
    EXPECT_EQ(static_cast<int>(t.c_ispeed), line_speed(c.baud));
    // Parity and framing errors are checked on every line and neither ignored
    // nor marked, so such a character reads as 0.
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_FALSE(t.c_iflag & (IGNPAR | PARMRK));
    // A new speed set on the open line runs exactly too.
    line_set(14400, 'N', 8, 1);
    EXPECT_EQ(line_settings(fake.master()).c_ospeed, 14400u);
    line_close();
  }
}

// pc::serial_open in a child process that runs as nobody; its errno, or 0.
int open_as_nobody(const char* path) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    const int port = pc::serial_open(path, 1200, 'N', 8, 1);
    _exit(port >= 0 ? 0 : errno);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SerialLineTest, OpenSaysWhyADeviceCannotBeOpened) {
  errno = 0;
  EXPECT_EQ(pc::serial_open("/nonexistent/corvane-serial", 1200, 'N', 8, 1), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(pc::serial_open("/dev/null", 1200, 'N', 8, 1), -1);
  EXPECT_EQ(errno, ENOTTY);
  // Held by another opener: busy.
  const int first = pc::serial_open(pc::serial_device_path(), 1200, 'N', 8, 1);
  ASSERT_GE(first, 0);
  errno = 0;
  EXPECT_EQ(pc::serial_open(pc::serial_device_path(), 1200, 'N', 8, 1), -1);
  EXPECT_EQ(errno, EBUSY);
  pc::serial_close(first);
  // Made exclusive by a program that takes no lock (a modem manager): busy
  // too, even for root, whom the exclusive mode alone lets through; and the
  // other program's exclusive mode is left as it was.
  const int holder = open(pc::serial_device_path(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  errno = 0;
  EXPECT_EQ(pc::serial_open(pc::serial_device_path(), 1200, 'N', 8, 1), -1);
  EXPECT_EQ(errno, EBUSY);
  int exclusive = 0;
  ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  ioctl(holder, TIOCNXCL);
  close(holder);
  // Not allowed: a user outside the device's group (a terminal's group may
  // only write to it).
  if (geteuid() == 0) {
    EXPECT_EQ(open_as_nobody(pc::serial_device_path()), EACCES);
  }
}

TEST_F(SerialLineTest, PortIsTheProgramsAloneWhileOpenAndFreeAfterTheClose) {
  const char* path = pc::serial_device_path();
  const int port = pc::serial_open(path, 9600, 'N', 8, 1);
  ASSERT_GE(port, 0);
  // The terminal is exclusive, and a lock keeps out even root, whom the
  // exclusive mode lets through.
  int exclusive = 0;
  ASSERT_EQ(ioctl(port, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  const int other = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (other >= 0) {
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
  } else {
    EXPECT_EQ(errno, EBUSY);
  }
  pc::serial_close(port);
  // Both are cleared at the close, though the line stays open on the other
  // side (the fake holds the device too).
  const int after = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(after, 0);
  ASSERT_EQ(ioctl(after, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(flock(after, LOCK_EX | LOCK_NB), 0);
  flock(after, LOCK_UN);
  close(after);
  const int again = pc::serial_open(path, 9600, 'N', 8, 1);
  EXPECT_GE(again, 0);
  pc::serial_close(again);
}

// The port at `path` is neither exclusive nor locked: another program may open it.
void expect_port_free(const char* path) {
  const int after = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(after, 0);
  int exclusive = -1;
  ASSERT_EQ(ioctl(after, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(flock(after, LOCK_EX | LOCK_NB), 0);
  close(after);
}

// A program ended by a signal while the port is open leaves it free: the
// pseudo-terminal outlives it (the fake holds the other side), and its
// exclusive flag would stay set without the handler that clears it.
TEST_F(SerialLineTest, ASignalThatEndsTheProgramLeavesThePortFree) {
  const char* path = pc::serial_device_path();
  for (int signal_number : {SIGTERM, SIGHUP, SIGABRT}) {
    SCOPED_TRACE(signal_number);
    const pid_t child = fork();
    if (child == 0) {
      if (pc::serial_open(path, 9600, 'N', 8, 1) < 0) _exit(100);
      raise(signal_number);
      _exit(101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;  // the signal took its course
    EXPECT_EQ(WTERMSIG(status), signal_number);
    expect_port_free(path);
  }
  // Closed again, the port gives the signals back to what they were.
  const int port = pc::serial_open(path, 9600, 'N', 8, 1);
  ASSERT_GE(port, 0);
  struct sigaction during {};
  sigaction(SIGTERM, nullptr, &during);
  EXPECT_NE(during.sa_handler, SIG_DFL);
  pc::serial_close(port);
  struct sigaction after_close {};
  sigaction(SIGTERM, nullptr, &after_close);
  EXPECT_EQ(after_close.sa_handler, SIG_DFL);
}

// A program that ends while the port is open (the key script of a headless run
// used up during an acquisition, an exit on an error) leaves it free as well.
TEST_F(SerialLineTest, AnExitWithThePortOpenLeavesItFree) {
  const char* path = pc::serial_device_path();
  const pid_t child = fork();
  if (child == 0) {
    if (pc::serial_open(path, 9600, 'N', 8, 1) < 0) _exit(100);
    std::exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  expect_port_free(path);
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

int interrupt_calls = 0;
// Asks to stop at its third call, as a user pressing Esc a little later.
bool stop_at_third_call() { return ++interrupt_calls >= 3; }

TEST_F(SerialLineTest, WaitEndsWhenAskedToStopAndWhenTheLineKeepsSending) {
  ASSERT_EQ(line_open(2048, 1, 19200, 'N', 8, 1), kLineOpened);
  interrupt_calls = 0;
  line_set_interrupt(stop_at_third_call);
  const uint32_t before = pc::ticks();
  line_wait_quiet(36);
  EXPECT_EQ(line_wait_end(), kLineCancelled);
  EXPECT_LT(pc::ticks() - before, 36u);
  // The exchange then ends as with a silent instrument, whatever has come.
  interrupt_calls = 0;
  fake.send("0");
  EXPECT_EQ(pm97_command("AT\r", 36), 33);
  line_set_interrupt(nullptr);

  // A line that never goes quiet: the wait gives up once the expected answer
  // and the grace are over, and says so.
  std::atomic<bool> sending{true};
  std::thread stream([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sending && std::chrono::steady_clock::now() < end) {
      fake.send("xxxxxxxx");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // Half a second of quiet time: a stream that falters is still no quiet line.
  line_wait_quiet(9, 10, 200);
  const bool still_sending = sending;
  EXPECT_EQ(line_wait_end(), kLineOverrun);
  sending = false;
  stream.join();
  EXPECT_TRUE(still_sending);
  // However long the quiet time, a line that never goes quiet holds the wait
  // no longer than the expected answer and the grace; and an answer that says
  // its length (the waveform block's header) is expected no longer than that.
  const struct {
    const char* what;
    int baud;
    std::string start;
    LineAnswerLength length;
  } streams[] = {{"a long quiet time", 19200, "", nullptr},
                 // 1200 baud: the 1025 characters the wait expects at first would
                 // take 8.5 s; the answer's 1 + 11 + 513 take 4.4 s and have come.
                 {"a block's header", 1200, "0xx,,,,,,,,," + std::string(600, 'z'), pm97_answer_length}};
  for (const auto& c : streams) {
    SCOPED_TRACE(c.what);
    line_set(c.baud, 'N', 8, 1);
    fake.send(c.start);
    std::atomic<bool> more{true};
    std::thread noise([&] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (more && std::chrono::steady_clock::now() < end) {
        fake.send("xxxxxxxx");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    const auto start = std::chrono::steady_clock::now();
    line_wait_quiet(36, 1025, 200, c.length);
    const auto waited = std::chrono::steady_clock::now() - start;
    more = false;
    noise.join();
    EXPECT_EQ(line_wait_end(), kLineOverrun);
    // Two seconds of quiet time, or 8.5 s of expected answer, are not waited.
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    line_flush();
  }
  line_set(19200, 'N', 8, 1);
  // A burst of a second after the acknowledge is waited out to its end, as
  // the quiet time says: the grace is for a line that does not stop.
  line_flush();
  size_t burst_size = 0;
  fake.send("0");
  std::thread burst([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
      fake.send("y");
      ++burst_size;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  line_wait_quiet(9);
  burst.join();
  EXPECT_EQ(line_wait_end(), kLineQuiet);
  EXPECT_EQ(drain(), "0" + std::string(burst_size, 'y'));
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
