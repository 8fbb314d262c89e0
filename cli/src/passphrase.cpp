#include "cli/passphrase.h"

#include <cerrno>
#include <csignal>
#include <iterator>

#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

std::optional<std::string> StripLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The terminal state to restore when a signal arrives during the prompt.
// Only written while no handler is installed, read by the handler.
int gTerminalFd = -1;
struct termios gSavedTerminal;

constexpr int kRestoredSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

extern "C" void RestoreTerminalAndReraise(int signal) {
  ::tcsetattr(gTerminalFd, TCSAFLUSH, &gSavedTerminal);
  // Back to the default action so that the signal does what the user meant.
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Turns echo off on construction and restores the terminal on destruction,
// with signal handlers in between that restore it too.
class EchoOff {
 public:
  explicit EchoOff(int fd) {
    if (::tcgetattr(fd, &gSavedTerminal) != 0) return;
    gTerminalFd = fd;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndReraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i) {
      ::sigaction(kRestoredSignals[i], &action, &previous_[i]);
    }
    struct termios quiet = gSavedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (gTerminalFd < 0) return;
    ::tcsetattr(gTerminalFd, TCSAFLUSH, &gSavedTerminal);
    for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i) {
      ::sigaction(kRestoredSignals[i], &previous_[i], nullptr);
    }
    gTerminalFd = -1;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  bool active() const { return active_; }

 private:
  struct sigaction previous_[std::size(kRestoredSignals)] {};
  bool active_ = false;
};

}  // namespace

std::optional<std::string> ReadPassphraseLine(std::istream& in) {
  std::string line;
  char c = 0;
  bool any = false;
  while (in.get(c)) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxLineBytes) line += c;
  }
  if (!any) return std::nullopt;
  return StripLineEnd(std::move(line));
}

std::optional<std::string> ReadPassphraseFromTerminal(int fd, std::ostream& promptOut,
                                                      std::string_view prompt) {
  promptOut << prompt << std::flush;
  std::string line;
  bool any = false;
  bool failed = false;
  {
    EchoOff echoOff(fd);
    char c = 0;
    for (;;) {
      const ssize_t n = ::read(fd, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      any = true;
      if (c == '\n') break;
      if (line.size() < kMaxLineBytes) line += c;
    }
    c = 0;
  }
  // The user's Enter was not echoed; end the prompt line ourselves.
  promptOut << '\n' << std::flush;
  if (failed || !any) {
    WipeSecret(line);
    return std::nullopt;
  }
  return StripLineEnd(std::move(line));
}

std::string CheckPassphrase(std::string_view passphrase) {
  if (passphrase.empty()) return "the passphrase is empty";
  if (passphrase.size() > kMaxPassphraseBytes) {
    return "the passphrase is longer than " + std::to_string(kMaxPassphraseBytes) + " bytes";
  }
  return {};
}

void WipeSecret(std::string& secret) {
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

}  // namespace cli
