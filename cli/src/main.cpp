// skyvale-cli: the Skyvale device work from a terminal or a script.
#include <iostream>

#include <unistd.h>

#include "cli/exit_codes.h"
#include "cli/run.h"

int main(int argc, char* argv[]) {
  cli::CliIo io{std::cin, std::cout, std::cerr};
  io.inFd = STDIN_FILENO;
  io.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
  io.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
  const int code = cli::RunCli(argc, argv, io);
  std::cout.flush();
  // A script that reads the result must not take a cut-off listing (a full
  // disk, a closed file) for a complete one.
  if (!std::cout && code == cli::kExitOk) {
    std::cerr << "skyvale-cli: the result could not be written to standard output\n";
    return cli::kExitFailure;
  }
  return code;
}
