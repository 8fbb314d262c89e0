#include "private_cupsd.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace printing_test {
namespace {

// Debian's places; cups-config --serverbin and --datadir give the same.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kServerBin = "/usr/lib/cups";
constexpr const char* kDataDir = "/usr/share/cups";

// Bounds, not timings: a scheduler that has not answered after this long is
// broken, and the test says so instead of hanging.
constexpr auto kStartBound = std::chrono::seconds(30);
constexpr auto kStopBound = std::chrono::seconds(15);
constexpr auto kPollPause = std::chrono::milliseconds(20);

// Another test may take the port between our look and cupsd's bind.
constexpr int kPortAttempts = 8;

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// A port on 127.0.0.1 that nothing listens on right now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

std::string UserName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry ? entry->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* entry = getgrgid(gid);
  return entry ? entry->gr_name : std::to_string(gid);
}

}  // namespace

std::string PrivateCupsd::Missing() {
  if (!Executable(kCupsd)) {
    return std::string("cupsd is not installed (") + kCupsd +
           "; apt-get install cups-daemon cups-filters)";
  }
  if (!Executable(std::string(kServerBin) + "/backend/socket")) {
    return std::string("CUPS's socket backend is not installed in ") + kServerBin + "/backend";
  }
  if (!Executable(std::string(kServerBin) + "/daemon/cups-driverd")) {
    return std::string("cups-driverd is not installed in ") + kServerBin + "/daemon";
  }
  return {};
}

PrivateCupsd::PrivateCupsd() = default;

PrivateCupsd::~PrivateCupsd() { Stop(); }

std::string PrivateCupsd::Server() const { return "127.0.0.1:" + std::to_string(port_); }

std::string PrivateCupsd::ErrorLog() const {
  return folder_.empty() ? std::string() : ReadFile(LogDir() + "/error_log");
}

std::string PrivateCupsd::ErrorLogTail(int lines) const {
  const std::string log = ErrorLog() + ReadFile(LogDir() + "/cupsd.out");
  std::size_t start = log.size();
  for (int n = 0; n <= lines && start > 0; ++n) {
    start = log.rfind('\n', start - 1);
    if (start == std::string::npos) {
      start = 0;
      break;
    }
  }
  return log.substr(start);
}

void PrivateCupsd::UseOnThisThread() const {
  const std::string server = Server();
  setenv("CUPS_SERVER", server.c_str(), 1);
  cupsSetServer(server.c_str());
}

bool PrivateCupsd::WriteConfiguration(const Options& options) const {
  // As root cupsd refuses to run filters as root: they run as lp, which
  // must reach the spool. As anyone else, everything runs as that user.
  const bool root = geteuid() == 0;
  const std::string user = root ? "lp" : UserName(geteuid());
  const std::string groupName = root ? "lp" : GroupName(getegid());
  const std::string systemGroup = root ? "root" : GroupName(getegid());

  std::ostringstream files;
  files << "User " << user << "\n"
        << "Group " << groupName << "\n"
        << "SystemGroup " << systemGroup << "\n"
        << "ServerRoot " << ServerRoot() << "\n"
        << "ServerBin " << folder_ << "/serverbin\n"
        << "DataDir " << kDataDir << "\n"
        << "DocumentRoot " << kDataDir << "/doc-root\n"
        << "RequestRoot " << SpoolDir() << "\n"
        << "TempDir " << SpoolDir() << "/tmp\n"
        << "CacheDir " << folder_ << "/cache\n"
        << "StateDir " << folder_ << "/state\n"
        << "AccessLog " << LogDir() << "/access_log\n"
        << "ErrorLog " << LogDir() << "/error_log\n"
        << "PageLog " << LogDir() << "/page_log\n"
        // The system's printcap is the system's business.
        << "Printcap " << folder_ << "/state/printcap\n"
        << "FileDevice Yes\n";

  std::ostringstream conf;
  conf << "LogLevel debug\n"
       << "MaxLogSize 0\n"
       << "Listen 127.0.0.1:" << port_ << "\n"
       // Nothing is announced on the network or shared.
       << "Browsing No\n"
       << "BrowseLocalProtocols none\n"
       << "DefaultShared No\n"
       << "WebInterface No\n"
       << "DefaultEncryption Never\n"
       << "DefaultAuthType Basic\n"
       << "<Location />\n"
       << "  Order allow,deny\n"
       << "  Allow 127.0.0.1\n"
       << "</Location>\n";
  if (options.adminNeedsAuthorization) {
    conf << "<Location /admin>\n"
         << "  AuthType Basic\n"
         << "  Require user " << kAdminUser << "\n"
         << "  Order allow,deny\n"
         << "  Allow 127.0.0.1\n"
         << "</Location>\n";
  }
  conf << "<Policy default>\n";
  if (options.adminNeedsAuthorization) {
    conf << "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class "
            "CUPS-Delete-Class CUPS-Set-Default CUPS-Accept-Jobs CUPS-Reject-Jobs "
            "Pause-Printer Resume-Printer>\n"
         << "    AuthType Basic\n"
         << "    Require user " << kAdminUser << "\n"
         << "    Order deny,allow\n"
         << "  </Limit>\n";
  }
  conf << "  <Limit All>\n"
       << "    Order deny,allow\n"
       << "  </Limit>\n"
       << "</Policy>\n";

  return MakeServerBin() && WriteFile(ServerRoot() + "/cups-files.conf", files.str()) &&
         WriteFile(ServerRoot() + "/cupsd.conf", conf.str());
}

bool PrivateCupsd::MakeServerBin() const {
  // The system's backends, filters and helpers, but none of its driver
  // programs: "driverless list", run for every driver list, browses for
  // printers by mDNS on the real interfaces wherever avahi runs. The drivers
  // tests need come from the .drv and .ppd files under DataDir.
  const std::string bin = folder_ + "/serverbin";
  if (::mkdir(bin.c_str(), 0755) != 0 && errno != EEXIST) return false;
  if (::mkdir((bin + "/driver").c_str(), 0755) != 0 && errno != EEXIST) return false;
  for (const char* dir : {"backend", "filter", "daemon", "cgi-bin", "monitor", "notifier"}) {
    const std::string link = bin + "/" + dir;
    if (::symlink((std::string(kServerBin) + "/" + dir).c_str(), link.c_str()) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

bool PrivateCupsd::Launch() {
  const std::string out = LogDir() + "/cupsd.out";
  const std::string conf = ServerRoot() + "/cupsd.conf";
  const std::string files = ServerRoot() + "/cups-files.conf";
  std::vector<std::string> args{kCupsd, "-f", "-c", conf, "-s", files};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The scheduler's environment without a bus: a test's queues must not be
  // registered with the desktop's colour manager or announced over D-Bus.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DBUS_SYSTEM_BUS_ADDRESS=", 24) != 0) env.emplace_back(*e);
  }
  env.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + folder_ + "/no-bus");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a copy of a threaded process.
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (input < 0 || output < 0) {
    why_ = "cannot open " + out + ": " + std::strerror(errno);
    if (input >= 0) close(input);
    if (output >= 0) close(output);
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // A test that is killed (a time-out, ^C) takes its scheduler with it
    // instead of leaving it running.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    execve(kCupsd, argv.data(), envp.data());
    _exit(127);
  }
  const int error = errno;
  close(input);
  close(output);
  if (pid < 0) {
    why_ = std::string("cannot start ") + kCupsd + ": " + std::strerror(error);
    return false;
  }
  pid_ = pid;
  return true;
}

bool PrivateCupsd::WaitUntilAnswering() {
  const std::string listening = "Listening to 127.0.0.1:" + std::to_string(port_);
  const std::string portTaken = "Unable to open listen socket for address 127.0.0.1:" +
                                std::to_string(port_);
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why_ = "cupsd ended at start (status " + std::to_string(status) + "):\n" + ErrorLogTail();
      return false;
    }
    const std::string log = ErrorLog();
    if (log.find(portTaken) != std::string::npos) {
      why_ = "port " + std::to_string(port_) + " was taken";
      return false;
    }
    // Our own scheduler has the port (not another test's that took it
    // first): now see that it answers a request.
    if (log.find(listening) != std::string::npos) {
      http_t* http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1,
                                  1000, nullptr);
      if (http) {
        ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
        const bool answered = response != nullptr;
        ippDelete(response);
        httpClose(http);
        if (answered) return true;
      }
    }
    std::this_thread::sleep_for(kPollPause);
  }
  why_ = "cupsd did not answer on " + Server() + ":\n" + ErrorLogTail();
  return false;
}

bool PrivateCupsd::Start(const Options& options) {
  Stop();
  why_.clear();
  if (std::string missing = Missing(); !missing.empty()) {
    why_ = missing;
    return false;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/skyvale-cupsd.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    why_ = "cannot make a temporary folder: " + std::string(std::strerror(errno));
    return false;
  }
  folder_ = pattern;
  // lp (the filters' user when we are root) must reach the spool inside.
  chmod(folder_.c_str(), 0755);
  for (const char* sub : {"/conf", "/spool", "/spool/tmp", "/cache", "/state", "/log"}) {
    std::filesystem::create_directories(folder_ + sub);
  }

  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    port_ = FreePort();
    if (port_ == 0) {
      why_ = "no free port on 127.0.0.1";
      return false;
    }
    std::filesystem::remove(LogDir() + "/error_log");
    if (!WriteConfiguration(options)) {
      why_ = "cannot write the configuration in " + ServerRoot();
      return false;
    }
    if (!Launch()) return false;
    if (WaitUntilAnswering()) return true;
    const bool portTaken = why_.rfind("port ", 0) == 0;
    Terminate();
    if (!portTaken) return false;
  }
  return false;
}

bool PrivateCupsd::Restart(const Options& options) {
  if (folder_.empty()) return Start(options);
  Terminate();
  why_.clear();
  std::filesystem::remove(LogDir() + "/error_log");
  if (!WriteConfiguration(options)) {
    why_ = "cannot write the configuration in " + ServerRoot();
    return false;
  }
  if (!Launch()) return false;
  if (WaitUntilAnswering()) return true;
  Terminate();
  return false;
}

void PrivateCupsd::Terminate() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopBound;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollPause);
  }
  pid_ = -1;
}

void PrivateCupsd::Stop() {
  Terminate();
  if (!folder_.empty()) {
    const char* keep = std::getenv("SKYVALE_KEEP_CUPSD");
    if (!(keep && *keep && std::strcmp(keep, "0") != 0)) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
    folder_.clear();
  }
  port_ = 0;
}

}  // namespace printing_test
