// skyvale-firewall-helper: opens the host firewall for the print servers'
// replies while the program that started it (through pkexec) runs, and
// closes it again when that program lets go of its standard input or dies.
// What it does and says is described in hostnet/firewall_helper.h.
#include <signal.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hostnet/firewall_helper.h"

int main(int argc, char** argv) {
  // It runs as root: the firewall tools are found where the system keeps
  // them, never through a search path someone else chose.
  ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  ::signal(SIGPIPE, SIG_IGN);  // a reader that went away must not stop the removal
  // Ctrl-C, a termination or a hang-up ends the wait like the pipe's end:
  // the rules are taken out before the helper ends.
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, s);
  ::sigprocmask(SIG_BLOCK, &ending, nullptr);
  const int signalFd = ::signalfd(-1, &ending, SFD_CLOEXEC);

  std::vector<std::string> args(argv + 1, argv + argc);
  hostnet::PosixProcessStarter starter;
  return hostnet::RunFirewallHelper(args, starter, STDIN_FILENO, STDOUT_FILENO, signalFd);
}
