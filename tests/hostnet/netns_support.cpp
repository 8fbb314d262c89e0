#include "netns_support.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "hostnet/process.h"

namespace hostnet::testing {
namespace {

std::atomic<int> counter{0};

}  // namespace

bool Ip(const std::vector<std::string>& arguments) {
  PosixProcessStarter starter;
  ProcessLaunch launch;
  launch.program = "ip";
  launch.arguments = arguments;
  auto child = starter.Start(launch);
  if (!child) return false;
  const auto status = child->WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(20));
  if (!status) child->Kill();
  return status == 0;
}

NamespacePair::NamespacePair() {
  const std::string id = std::to_string(::getpid()) + "x" + std::to_string(counter++);
  a_ = "hostnet-" + id + "-a";
  b_ = "hostnet-" + id + "-b";
  vethA_ = "hn" + id + "a";  // interface names stay below 16 characters
  vethB_ = "hn" + id + "b";
}

NamespacePair::~NamespacePair() {
  // Deleting a namespace deletes the veth end inside it, and with it the pair.
  if (createdA_) Ip({"netns", "delete", a_});
  if (createdB_) Ip({"netns", "delete", b_});
}

std::string NamespacePair::Create() {
  if (::geteuid() != 0) return "network namespace tests need root";
  if (vethA_.size() > 15) return "interface name too long for this pid";
  if (!(createdA_ = Ip({"netns", "add", a_}))) return "`ip netns add` failed";
  if (!(createdB_ = Ip({"netns", "add", b_}))) return "`ip netns add` failed";
  const std::vector<std::vector<std::string>> steps = {
      {"link", "add", vethA_, "netns", a_, "type", "veth", "peer", "name", vethB_, "netns", b_},
      {"-n", a_, "addr", "add", "10.99.0.1/24", "dev", vethA_},
      {"-n", b_, "addr", "add", "10.99.0.2/24", "dev", vethB_},
      {"-n", a_, "link", "set", vethA_, "up"},
      {"-n", b_, "link", "set", vethB_, "up"},
      {"-n", a_, "link", "set", "lo", "up"},
      {"-n", b_, "link", "set", "lo", "up"},
  };
  for (const auto& step : steps) {
    if (!Ip(step)) return "setting up the veth pair failed";
  }
  return {};
}

bool NamespacePair::RunInside(const std::string& name, const std::function<void()>& work) {
  bool entered = false;
  std::thread inside([&] {
    const int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // A network namespace belongs to the thread that enters it; this thread
    // ends with the work, so the test's own thread never leaves its namespace.
    entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (entered) work();
  });
  inside.join();
  return entered;
}

}  // namespace hostnet::testing
