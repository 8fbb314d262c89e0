// skyvale-firewall-helper with the firewall tools replaced: every command it
// would run is appended to the file named by FAKE_FIREWALL_LOG and succeeds
// (nft answers with one input chain that drops, or with the listing in
// FAKE_NFT_CHAINS, and lists each rule it added as it echoed it). The system
// it asks is a fixed one: eth0 10.0.0.2/24, wlan0 192.168.5.9/24, lo, and the
// local ports 32768-60999. The signal handling is the real helper's. Lets the
// tests start the helper as a real process and end its parent in any way.
// Started under the name "pkexec" it stands in for pkexec as well: it logs
// the program it was asked to run and goes on as that program.
#include <signal.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "hostnet/fake_process.h"
#include "hostnet/firewall_helper.h"

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, s);
  ::sigprocmask(SIG_BLOCK, &ending, nullptr);
  const int signalFd = ::signalfd(-1, &ending, SFD_CLOEXEC);

  const char* log = ::getenv("FAKE_FIREWALL_LOG");
  const char* chains = ::getenv("FAKE_NFT_CHAINS");
  int handle = 1;
  std::string rules;  // the rules "added", as nft lists them
  hostnet::FakeProcessStarter starter([&](const hostnet::ProcessLaunch& launch) {
    const std::string command = hostnet::JoinedCommand(launch);
    if (log) std::ofstream(log, std::ios::app) << command << std::endl;
    hostnet::FakeProgram program;
    if (command == "nft -j list chains") {
      program.output = chains ? chains
                              : R"({"nftables": [{"chain": {"family": "inet", "table": "filter",
                                   "name": "input", "type": "filter", "hook": "input",
                                   "policy": "drop"}}]})";
    } else if (command.rfind("nft --echo", 0) == 0) {
      const std::string rule = R"({"family": "inet", "table": "filter", "chain": "input", "handle": )" +
                               std::to_string(handle++) +
                               R"(, "comment": "skyvale", "expr": [{"accept": null}]})";
      program.output = R"({"nftables": [{"add": {"rule": )" + rule + "}}]}";
      rules += (rules.empty() ? "" : ", ") + std::string(R"({"rule": )") + rule + "}";
    } else if (command.rfind("nft -j list chain ", 0) == 0) {
      program.output = R"({"nftables": [)" + rules + "]}";
    }
    return program;
  });
  hostnet::HelperSystem system;
  system.addresses = [] {
    return std::vector<hostnet::SystemAddress>{{"lo", "127.0.0.1", "", true},
                                               {"eth0", "10.0.0.2", "10.0.0.255", false},
                                               {"wlan0", "192.168.5.9", "192.168.5.255", false}};
  };
  system.localPorts = [] { return hostnet::PortRange{32768, 60999}; };
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string self = argv[0];
  if (self.size() >= 6 && self.compare(self.size() - 6, 6, "pkexec") == 0 && !args.empty()) {
    if (log) std::ofstream(log, std::ios::app) << "pkexec " << args.front() << std::endl;
    // The user dismissed the system's question: pkexec's own status, nothing run.
    if (const char* status = ::getenv("FAKE_PKEXEC_STATUS")) return std::atoi(status);
    args.erase(args.begin());
  }
  return hostnet::RunFirewallHelper(args, starter, STDIN_FILENO, STDOUT_FILENO, signalFd, system);
}
