// skyvale-cli as a function, so that tests run it in their own process with
// their own streams and read what it prints and returns.
#pragma once

#include <istream>
#include <ostream>

namespace hostnet {
class HostNetwork;
}

namespace cli {

// Where the program reads and writes, and what these streams are attached to.
struct CliIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // The descriptor behind `in`, for the passphrase prompt without echo.
  int inFd = -1;
  // A passphrase is prompted for (echo off) only when standard input is a
  // terminal; otherwise its first line is the passphrase.
  bool inIsTerminal = false;
  // Progress lines are drawn only when stderr is a terminal.
  bool errIsTerminal = false;
  // This PC's network side for the address checks and lease renewal; null:
  // the real one. Tests give a stand-in.
  hostnet::HostNetwork* host = nullptr;
};

// Parses the command line, runs the command and returns the exit code
// (cli/exit_codes.h). Errors go to io.err as one line; results to io.out.
// Starts and stops the protocol library around commands that need it.
int RunCli(int argc, const char* const argv[], CliIo& io);

}  // namespace cli
