// skyvale-cli: the Skyvale device work from a terminal or a script.
#include <iostream>

#include <unistd.h>

#include "cli/run.h"

int main(int argc, char* argv[]) {
  cli::CliIo io{std::cin, std::cout, std::cerr};
  io.inFd = STDIN_FILENO;
  io.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
  io.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
  const int code = cli::RunCli(argc, argv, io);
  std::cout.flush();
  return code;
}
