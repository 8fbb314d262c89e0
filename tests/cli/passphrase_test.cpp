#include "cli/passphrase.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace cli {
namespace {

struct LineCase {
  const char* name;
  std::string input;
  std::optional<std::string> expected;
};

class ReadPassphraseLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadPassphraseLineTest, shouldTakeTheFirstLineWithoutItsLineEnd) {
  std::istringstream in(GetParam().input);
  EXPECT_EQ(ReadPassphraseLine(in), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPassphraseLineTest,
    ::testing::Values(LineCase{"lineFeed", "secret\n", "secret"},
                      LineCase{"crLf", "secret\r\n", "secret"},
                      LineCase{"noLineEnd", "secret", "secret"},
                      LineCase{"blanksKept", " two words \n", " two words "},
                      LineCase{"onlyFirstLine", "first\nsecond\n", "first"},
                      LineCase{"emptyLine", "\n", ""},
                      LineCase{"emptyInput", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPassphraseLineTest, shouldNotHoldAnEndlessLineInFull) {
  std::istringstream in(std::string(kMaxLineBytes * 3, 'a') + "\n");
  const auto line = ReadPassphraseLine(in);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->size(), kMaxLineBytes);
  EXPECT_FALSE(CheckPassphrase(*line).empty());
}

TEST(CheckPassphraseTest, shouldAcceptOneTo32Bytes) {
  EXPECT_EQ(CheckPassphrase("a"), "");
  EXPECT_EQ(CheckPassphrase(std::string(32, 'x')), "");
  EXPECT_NE(CheckPassphrase(""), "");
  EXPECT_NE(CheckPassphrase(std::string(33, 'x')), "");
  // Bytes count, not characters: 17 two-byte characters are 34 bytes.
  std::string wide;
  for (int i = 0; i < 17; ++i) wide += "\xC3\xA9";
  EXPECT_NE(CheckPassphrase(wide), "");
}

TEST(WipeSecretTest, shouldLeaveNothingBehind) {
  // Long enough to live on the heap, where a plain clear() would leave it.
  std::string secret = "correct horse battery staple, and more";
  const std::size_t length = secret.size();
  const char* bytes = secret.data();
  WipeSecret(secret);
  EXPECT_TRUE(secret.empty());
  // clear() keeps the buffer, so the string still owns the bytes it held.
  ASSERT_EQ(secret.data(), bytes);
  ASSERT_GE(secret.capacity(), length);
  EXPECT_EQ(std::string_view(bytes, length).find_first_not_of('\0'), std::string_view::npos);
}

// A pseudo terminal: the test types on the master side, the code under test
// reads the slave side as it would read a user's terminal.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }

  bool echoOn() const {
    termios t{};
    return ::tcgetattr(slave_, &t) == 0 && (t.c_lflag & ECHO) != 0;
  }
  void type(const std::string& text) const {
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // What the terminal showed the user (its echo), waiting briefly for it.
  std::string shown() const {
    std::string text;
    pollfd fd{master_, POLLIN, 0};
    while (::poll(&fd, 1, 200) > 0) {
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(ReadPassphraseFromTerminalTest, shouldReadWithoutEchoAndRestoreTheTerminal) {
  PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo terminal available";
  ASSERT_TRUE(terminal.echoOn());

  std::ostringstream prompt;
  auto reading = std::async(std::launch::async, [&] {
    return ReadPassphraseFromTerminal(terminal.slave(), prompt, "Passphrase: ");
  });
  // Type only once echo is off, as a person would after seeing the prompt.
  for (int i = 0; i < 500 && terminal.echoOn(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(terminal.echoOn());
  terminal.type("open sesame\n");

  ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reading.get(), "open sesame");
  EXPECT_EQ(terminal.shown().find("sesame"), std::string::npos);
  EXPECT_EQ(prompt.str(), "Passphrase: \n");
  EXPECT_TRUE(terminal.echoOn());
}


bool WaitForEcho(const PseudoTerminal& terminal, bool on) {
  for (int i = 0; i < 1000 && terminal.echoOn() != on; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return terminal.echoOn() == on;
}

// The terminal's own editing keys (on a fresh pseudo terminal: DEL erases,
// Ctrl-U kills the line, Ctrl-D ends the input), typed at the hidden prompt.
struct EditingCase {
  const char* name;
  std::string typed;
  std::optional<std::string> expected;
};

void PrintTo(const EditingCase& c, std::ostream* os) { *os << c.name; }

class ReadPassphraseEditingTest : public ::testing::TestWithParam<EditingCase> {};

TEST_P(ReadPassphraseEditingTest, shouldEditTheLineAsTheTerminalWould) {
  PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo terminal available";
  std::ostringstream prompt;
  auto reading = std::async(std::launch::async, [&] {
    return ReadPassphraseFromTerminal(terminal.slave(), prompt, "Passphrase: ");
  });
  ASSERT_TRUE(WaitForEcho(terminal, false));
  terminal.type(GetParam().typed);
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    terminal.type("\n\x04");  // lets a reader that missed a key end, so the test does
    ADD_FAILURE() << "the prompt is still reading";
  }
  EXPECT_EQ(reading.get(), GetParam().expected);
  EXPECT_TRUE(terminal.echoOn());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReadPassphraseEditingTest,
    ::testing::Values(EditingCase{"erase", "secrex\x7ft\n", "secret"},
                      EditingCase{"eraseWholeUtf8Character", "caf\xC3\xA9\x7f" "e\n", "cafe"},
                      EditingCase{"eraseOnEmptyLine", "\x7f\x7f" "ok\n", "ok"},
                      EditingCase{"killLine", "wrong\x15right\n", "right"},
                      EditingCase{"endOfInputAfterText", "typed\x04", "typed"},
                      EditingCase{"endOfInputAtOnce", "\x04", std::nullopt},
                      EditingCase{"carriageReturn", "secret\r", "secret"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-Z in the middle of the passphrase, then fg: the stop happens in a
// child process of its own process group, reading the pseudo terminal as
// skyvale-cli reads the user's.
TEST(ReadPassphraseFromTerminalTest, shouldKeepEchoOffAndWhatWasTypedAcrossAStop) {
  PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo terminal available";
  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(result[0]);
    ::setpgid(0, 0);  // a job of its own, as the shell starts it
    std::ostringstream prompt;
    const auto line = ReadPassphraseFromTerminal(terminal.slave(), prompt, "Passphrase: ");
    const std::string text = line ? "read:" + *line : "nothing";
    const bool written = ::write(result[1], text.data(), text.size()) ==
                         static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(result[1]);

  ASSERT_TRUE(WaitForEcho(terminal, false));
  terminal.type("open ");
  ASSERT_EQ(::kill(child, SIGTSTP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(terminal.echoOn());  // the shell has its terminal as it was

  ASSERT_EQ(::kill(child, SIGCONT), 0);
  ASSERT_EQ(::waitpid(child, &status, WCONTINUED), child);
  EXPECT_TRUE(WaitForEcho(terminal, false));
  terminal.type("sesame\n");

  std::string answer;
  char buffer[128];
  for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(result[0]);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(answer, "read:open sesame");
  const std::string shown = terminal.shown();
  EXPECT_EQ(shown.find("open"), std::string::npos);
  EXPECT_EQ(shown.find("sesame"), std::string::npos);
  EXPECT_TRUE(terminal.echoOn());
}

}  // namespace
}  // namespace cli
