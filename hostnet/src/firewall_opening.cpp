#include "hostnet/firewall_opening.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace hostnet {
namespace {

using Clock = std::chrono::steady_clock;

// pkexec's own exit statuses.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// How long a helper that reported without "removed" (or ended) is given to
// exit before it is left to itself.
constexpr std::chrono::seconds kExitGrace{2};

// Reads what the helper writes until a line satisfies `done`, the pipe ends
// or `deadline` passes. Lines are handed to `take`.
template <typename Take>
bool ReadLines(int fd, std::string& pending, Clock::time_point deadline, Take take) {
  for (;;) {
    for (auto newline = pending.find('\n'); newline != std::string::npos;
         newline = pending.find('\n')) {
      const std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      if (take(line)) return true;
    }
    const auto now = Clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    pollfd pfd{fd, POLLIN, 0};
    const int n = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // the helper ended
    pending.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<int> Reap(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int raw = 0;
    const pid_t r = ::waitpid(pid, &raw, WNOHANG);
    if (r == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    ::usleep(10000);
  }
}

}  // namespace

FirewallHelperPlaces ConfiguredFirewallHelperPlaces() {
  FirewallHelperPlaces places;
  places.installed = SKYVALE_FIREWALL_HELPER_INSTALLED;
#ifdef SKYVALE_FIREWALL_HELPER_BUILT
  places.built = SKYVALE_FIREWALL_HELPER_BUILT;
  places.buildFolder = SKYVALE_BUILD_FOLDER;
#endif
  return places;
}

std::string ChooseFirewallHelperPath(const FirewallHelperPlaces& places, const std::string& program) {
  if (Executable(places.installed) || places.built.empty() || places.buildFolder.empty())
    return places.installed;
  // Compared as the system resolves them, so that a link into the folder, or
  // ".." out of it, counts for where the file really is.
  std::error_code error;
  const auto folder = std::filesystem::canonical(places.buildFolder, error);
  if (error) return places.installed;
  const auto self = std::filesystem::canonical(program, error);
  if (error) return places.installed;
  const auto [end, at] = std::mismatch(folder.begin(), folder.end(), self.begin(), self.end());
  const bool inside = end == folder.end() && at != self.end();
  return inside && Executable(places.built) ? places.built : places.installed;
}

std::string DefaultFirewallHelperPath() {
  return ChooseFirewallHelperPath(ConfiguredFirewallHelperPlaces(), "/proc/self/exe");
}

std::unique_ptr<FirewallOpening> FirewallOpening::Open(FirewallKind kind,
                                                       const std::vector<ReplyPath>& paths,
                                                       const FirewallOpeningOptions& options,
                                                       std::string& errorText) {
  errorText.clear();
  if (kind == FirewallKind::None || paths.empty()) {
    errorText = "there is no firewall or no interface to open";
    return nullptr;
  }
  const std::string helper = options.helperPath.empty() ? DefaultFirewallHelperPath() : options.helperPath;
  const bool viaPkexec = options.viaPkexec.value_or(::geteuid() != 0);
  std::vector<std::string> args;
  if (viaPkexec) args.push_back("pkexec");
  args.push_back(helper);
  args.push_back(FirewallName(kind));
  for (const auto& path : paths) {
    args.push_back(path.interface);
    args.push_back(path.localAddress);
  }

  // Our ends are close-on-exec: no other program this process starts holds
  // the pipe, so its end means exactly that this process let go.
  int toHelper[2], fromHelper[2];
  if (::pipe2(toHelper, O_CLOEXEC) != 0) {
    errorText = "cannot make a pipe";
    return nullptr;
  }
  if (::pipe2(fromHelper, O_CLOEXEC) != 0) {
    ::close(toHelper[0]);
    ::close(toHelper[1]);
    errorText = "cannot make a pipe";
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, toHelper[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromHelper[1], 1);
  // The helper stays in this process's group, so pkexec can ask on the
  // terminal, and Ctrl-C there reaches it as well.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(toHelper[0]);
  ::close(fromHelper[1]);
  if (rc != 0) {
    ::close(toHelper[1]);
    ::close(fromHelper[0]);
    errorText = std::string("cannot start ") + argv[0];
    return nullptr;
  }

  std::unique_ptr<FirewallOpening> opening(
      new FirewallOpening(kind, pid, toHelper[1], fromHelper[0], options.closeLimit));
  std::string pending, failure;
  std::vector<std::string> removal;
  const bool ready = ReadLines(fromHelper[0], pending, Clock::now() + options.readyLimit,
                               [&](const std::string& line) {
                                 if (line.rfind("remove ", 0) == 0) removal.push_back(line.substr(7));
                                 if (line.rfind("failed ", 0) == 0) failure = line.substr(7);
                                 return line == "ready" || !failure.empty();
                               });
  if (ready && failure.empty()) {
    opening->removalCommands_ = std::move(removal);
    return opening;
  }
  // Closing the pipe makes a helper that is still on its way take out what it added.
  opening->Close();
  const auto status = opening->exitStatus_;
  if (!failure.empty()) {
    errorText = failure;
  } else if (!ready && !status) {
    errorText = "no answer from the firewall helper in time";
  } else if (viaPkexec && status == kPkexecDismissed) {
    errorText = "the request for administrator rights was dismissed";
  } else if (viaPkexec && status == kPkexecNotAuthorized) {
    errorText = "administrator rights were not granted";
  } else {
    errorText = "the firewall helper ended without opening the firewall";
  }
  return nullptr;
}

FirewallOpening::~FirewallOpening() { Close(); }

bool FirewallOpening::Close() {
  if (closed_) return *closed_;
  ::close(toHelper_);
  std::string pending;
  bool removed = false;
  const auto deadline = Clock::now() + closeLimit_;
  ReadLines(fromHelper_, pending, deadline, [&removed](const std::string& line) {
    if (line == "removed") removed = true;
    return line == "removed" || line.rfind("left ", 0) == 0;
  });
  ::close(fromHelper_);
  // A helper still busy goes on without us; it runs as root and is not ours to kill.
  exitStatus_ = Reap(pid_, removed ? deadline : std::min(deadline, Clock::now() + kExitGrace));
  closed_ = removed;
  return removed;
}

std::string ManualRemovalText(FirewallKind kind, const std::vector<std::string>& removalCommands) {
  std::ostringstream text;
  text << "If it stays after the program ends, take it out with:";
  for (const auto& command : removalCommands) text << "\n    sudo " << command;
  if (kind == FirewallKind::Firewalld)
    text << "\n(\"sudo firewall-cmd --reload\" also drops it, with every other runtime change.)";
  if (kind == FirewallKind::Ufw)
    text << "\n(\"sudo ufw reload\" also drops it.)";
  return text.str();
}

}  // namespace hostnet
