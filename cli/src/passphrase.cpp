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

// The terminal state to restore when a signal arrives during the prompt, and
// the quiet state to put back when the program continues after a stop.
// Only written while no handler is installed, read by the handlers.
int gTerminalFd = -1;
struct termios gSavedTerminal;
struct termios gQuietTerminal;

// TCSANOW, never TCSAFLUSH: a flush would throw away what the user typed but
// the prompt has not read yet.
extern "C" void RestoreTerminalAndReraise(int signal) {
  ::tcsetattr(gTerminalFd, TCSANOW, &gSavedTerminal);
  // Back to the default action so that the signal does what the user meant.
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

extern "C" void QuietAgain(int) { ::tcsetattr(gTerminalFd, TCSANOW, &gQuietTerminal); }

// Ctrl-Z: the shell gets its terminal back as it was, echo included; the stop
// happens here, and when the user continues the prompt goes on with echo off
// and everything typed so far.
extern "C" void StopWithTerminalRestored(int signal) {
  const int saved = errno;
  ::tcsetattr(gTerminalFd, TCSANOW, &gSavedTerminal);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  ::sigaction(signal, &stop, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);  // stops here until SIGCONT
  ::sigprocmask(SIG_BLOCK, &unblock, nullptr);
  ::sigaction(signal, &ours, nullptr);
  ::tcsetattr(gTerminalFd, TCSANOW, &gQuietTerminal);
  errno = saved;
}

struct Handler {
  int signal;
  void (*handler)(int);
};
constexpr Handler kHandlers[] = {
    {SIGINT, RestoreTerminalAndReraise},  {SIGTERM, RestoreTerminalAndReraise},
    {SIGHUP, RestoreTerminalAndReraise},  {SIGQUIT, RestoreTerminalAndReraise},
    {SIGTSTP, StopWithTerminalRestored},  {SIGCONT, QuietAgain},
};

// Turns echo off on construction and restores the terminal on destruction,
// with signal handlers in between that restore it too and, after a stop,
// turn echo off again. The terminal also leaves line mode: the prompt reads
// each key as it is typed, so that what was typed before a Ctrl-Z (which the
// terminal's own line buffer would drop) is already held here.
class EchoOff {
 public:
  explicit EchoOff(int fd) {
    if (::tcgetattr(fd, &gSavedTerminal) != 0) return;
    gQuietTerminal = gSavedTerminal;
    gQuietTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    gQuietTerminal.c_cc[VMIN] = 1;
    gQuietTerminal.c_cc[VTIME] = 0;
    gTerminalFd = fd;
    for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
      struct sigaction action {};
      action.sa_handler = kHandlers[i].handler;
      sigemptyset(&action.sa_mask);
      // Not interrupted by the other handled signals while it restores.
      for (const Handler& h : kHandlers) sigaddset(&action.sa_mask, h.signal);
      ::sigaction(kHandlers[i].signal, &action, &previous_[i]);
    }
    active_ = ::tcsetattr(fd, TCSAFLUSH, &gQuietTerminal) == 0;
  }
  ~EchoOff() {
    if (gTerminalFd < 0) return;
    ::tcsetattr(gTerminalFd, TCSANOW, &gSavedTerminal);
    for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
      ::sigaction(kHandlers[i].signal, &previous_[i], nullptr);
    }
    gTerminalFd = -1;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  bool active() const { return active_; }
  const termios& keys() const { return gSavedTerminal; }

 private:
  struct sigaction previous_[std::size(kHandlers)] {};
  bool active_ = false;
};

bool IsKey(const termios& t, int index, char c) {
  const cc_t key = t.c_cc[index];
  return key != _POSIX_VDISABLE && static_cast<unsigned char>(c) == key;
}

// Removes the last character, with all bytes of a UTF-8 sequence.
void EraseLast(std::string& line) {
  while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
  if (!line.empty()) line.pop_back();
}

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
    // Out of line mode the terminal no longer edits the line; its erase,
    // kill and end-of-file keys are done here as it did them.
    const bool editing = echoOff.active();
    const termios keys = echoOff.keys();
    char c = 0;
    for (;;) {
      const ssize_t n = ::read(fd, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      if (editing && IsKey(keys, VEOF, c)) break;  // ends the input, as on an empty line
      any = true;
      if (c == '\n') break;
      if (editing && IsKey(keys, VERASE, c)) {
        EraseLast(line);
      } else if (editing && IsKey(keys, VKILL, c)) {
        WipeSecret(line);
      } else if (line.size() < kMaxLineBytes) {
        line += c;
      }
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
