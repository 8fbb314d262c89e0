#include "printing/print_ports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "psi/psi.h"

namespace printing {
namespace {

constexpr int kUsbPorts = 2;
constexpr std::uint16_t kDefaultSocketPort = 9100;
constexpr std::uint16_t kDefaultLpdPort = 515;
constexpr std::uint16_t kDefaultIppPort = 631;

// How long one wait of the probe may last before it looks at the stop token
// again, should the wake-up descriptor be missing.
constexpr int kStopCheckMs = 100;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A decimal number from 1 to `max`, digits only.
std::optional<unsigned> PortNumber(std::string_view text, unsigned max) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > max) return std::nullopt;
  return value;
}

// The TCP port of a way in for `usbPort`; nullopt for a port the print
// server does not have.
std::optional<std::uint16_t> TcpPort(PrintProtocol protocol, int usbPort,
                                     const PrintPortNumbers& numbers) {
  if (usbPort < 1 || usbPort > kUsbPorts) return std::nullopt;
  switch (protocol) {
    case PrintProtocol::kIpp:
      return numbers.ipp;
    case PrintProtocol::kLpd:
      return numbers.lpd;
    case PrintProtocol::kAppSocket: {
      const unsigned port = numbers.appSocketBase + static_cast<unsigned>(usbPort - 1);
      if (port > 65535) return std::nullopt;
      return static_cast<std::uint16_t>(port);
    }
  }
  return std::nullopt;
}

std::uint16_t DefaultPort(PrintProtocol protocol) {
  switch (protocol) {
    case PrintProtocol::kIpp: return kDefaultIppPort;
    case PrintProtocol::kLpd: return kDefaultLpdPort;
    case PrintProtocol::kAppSocket: return kDefaultSocketPort;
  }
  return 0;
}

// "1.5 s", "0.015 s", "2 s".
std::string Seconds(std::chrono::milliseconds duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(duration.count()) / 1000.0);
  return text;
}

// Why a connection did not come about, as the port tool shows it.
std::string FailureText(int error, std::chrono::milliseconds timeout) {
  switch (error) {
    case ECONNREFUSED: return "connection refused";
    case ETIMEDOUT: return "no answer within " + Seconds(timeout);
    case EHOSTUNREACH: return "host unreachable";
    case ENETUNREACH: return "network unreachable";
    case ECONNRESET: return "connection reset";
    case EADDRNOTAVAIL: return "no local address reaches it";
    case EACCES:
    case EPERM: return "connection not permitted here";
    default: {
      std::string text = std::strerror(error);
      if (!text.empty()) text[0] = Lower(text[0]);
      return text;
    }
  }
}

// The address to connect to: a numeric IPv4 or IPv6 address. Names are not
// looked up: a lookup cannot be cut short by the stop token, and the print
// server's address comes from the search as a number anyway.
bool NumericAddress(const std::string& address, std::uint16_t port, sockaddr_storage& out,
                    socklen_t& length) {
  std::memset(&out, 0, sizeof out);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(sockaddr_in);
    return true;
  }
  std::string bare = address;
  if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
  if (inet_pton(AF_INET6, bare.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// One connection attempt of the probe.
struct Attempt {
  Descriptor socket;
  bool pending = false;  // connect() in progress: waited for
};

}  // namespace

bool ParsePrintPortNumbers(std::string_view text, PrintPortNumbers& numbers) {
  PrintPortNumbers parsed = numbers;
  bool seenIpp = false, seenSocket = false, seenLpd = false;
  text = TrimBlanks(text);
  std::size_t start = 0;
  while (!text.empty()) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = TrimBlanks(
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // An empty item ("ipp=631,,lpd=515", a comma at the end) is a typing
    // slip: better refused than half read.
    if (item.empty()) return false;
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string key = LowerText(TrimBlanks(item.substr(0, equals)));
    const std::string_view value = TrimBlanks(item.substr(equals + 1));
    if (key == "ipp") {
      const auto port = PortNumber(value, 65535);
      if (!port || seenIpp) return false;
      parsed.ipp = static_cast<std::uint16_t>(*port);
      seenIpp = true;
    } else if (key == "socket") {
      // Port 2 is the base plus one: that must be a port number too.
      const auto port = PortNumber(value, 65534);
      if (!port || seenSocket) return false;
      parsed.appSocketBase = static_cast<std::uint16_t>(*port);
      seenSocket = true;
    } else if (key == "lpd") {
      const auto port = PortNumber(value, 65535);
      if (!port || seenLpd) return false;
      parsed.lpd = static_cast<std::uint16_t>(*port);
      seenLpd = true;
    } else {
      return false;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  numbers = parsed;
  return true;
}

PrintPortNumbers PrintPortNumbersFromEnvironment() {
  PrintPortNumbers numbers;
  // A text that cannot be read leaves the defaults (the parse changes nothing then).
  if (const char* text = std::getenv("SKYVALE_PRINT_PORTS")) ParsePrintPortNumbers(text, numbers);
  return numbers;
}

std::string LpdQueueName(int usbPort) {
  if (usbPort < 1 || usbPort > kUsbPorts) return {};
  return "lp" + std::to_string(usbPort);
}

std::string DeviceUri(PrintProtocol protocol, const std::string& address, int usbPort,
                      const PrintPortNumbers& numbers) {
  const auto port = TcpPort(protocol, usbPort, numbers);
  if (!port || address.empty()) return {};
  std::string host = address;
  // An IPv6 address keeps its colons apart from the port's in brackets.
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  if (*port != DefaultPort(protocol)) host += ":" + std::to_string(*port);
  switch (protocol) {
    case PrintProtocol::kIpp:
      return "ipp://" + host + "/ipp/port" + std::to_string(usbPort);
    case PrintProtocol::kAppSocket:
      return "socket://" + host;
    case PrintProtocol::kLpd:
      return "lpd://" + host + "/" + LpdQueueName(usbPort);
  }
  return {};
}

std::vector<ProbeAnswer> ProbePrintPorts(const std::string& address, int usbPort,
                                         const PrintPortNumbers& numbers,
                                         std::chrono::milliseconds timeout,
                                         std::stop_token stop) {
  constexpr std::array<PrintProtocol, 3> kOrder{PrintProtocol::kIpp, PrintProtocol::kAppSocket,
                                                PrintProtocol::kLpd};
  std::vector<ProbeAnswer> answers;
  try {
    for (PrintProtocol protocol : kOrder) {
      answers.push_back({protocol, DeviceUri(protocol, address, usbPort, numbers), false, {}});
    }
    const std::chrono::milliseconds scaled =
        std::max(PSIScaled(timeout), std::chrono::milliseconds{1});

    std::array<Attempt, 3> attempts;
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
      ProbeAnswer& answer = answers[i];
      const auto port = TcpPort(kOrder[i], usbPort, numbers);
      if (!port) {
        answer.detail = "the print server has no port " + std::to_string(usbPort);
        continue;
      }
      sockaddr_storage target{};
      socklen_t targetLength = 0;
      if (!NumericAddress(address, *port, target, targetLength)) {
        answer.detail = "not an IP address";
        continue;
      }
      Descriptor socket(::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      if (socket.get() < 0) {
        answer.detail = FailureText(errno, scaled);
        continue;
      }
      if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&target), targetLength) == 0) {
        answer.answered = true;
        answer.detail = "answered";
      } else if (errno == EINPROGRESS) {
        attempts[i].socket = std::move(socket);
        attempts[i].pending = true;
      } else {
        answer.detail = FailureText(errno, scaled);
      }
    }

    // Woken at once by a stop request rather than at the end of a wait step.
    Descriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    std::stop_callback onStop(stop, [fd = wake.get()] {
      if (fd < 0) return;
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    });

    const auto deadline = std::chrono::steady_clock::now() + scaled;
    while (true) {
      std::array<pollfd, 4> waits{};
      std::array<std::size_t, 3> which{};
      nfds_t count = 0;
      for (std::size_t i = 0; i < attempts.size(); ++i) {
        if (!attempts[i].pending) continue;
        waits[count] = {attempts[i].socket.get(), POLLOUT, 0};
        which[count] = i;
        ++count;
      }
      if (count == 0) break;
      if (stop.stop_requested()) {
        for (std::size_t i = 0; i < attempts.size(); ++i) {
          if (attempts[i].pending) answers[i].detail = "stopped before an answer came";
        }
        break;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        for (std::size_t i = 0; i < attempts.size(); ++i) {
          if (attempts[i].pending) answers[i].detail = FailureText(ETIMEDOUT, scaled);
        }
        break;
      }
      nfds_t all = count;
      if (wake.get() >= 0) waits[all++] = {wake.get(), POLLIN, 0};
      const int step = static_cast<int>(std::min<long long>(left.count(), kStopCheckMs));
      const int ready = ::poll(waits.data(), all, step);
      if (ready < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        for (std::size_t i = 0; i < attempts.size(); ++i) {
          if (attempts[i].pending) answers[i].detail = FailureText(error, scaled);
        }
        break;
      }
      for (nfds_t k = 0; k < count; ++k) {
        if (waits[k].revents == 0) continue;
        const std::size_t i = which[k];
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(attempts[i].socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
          error = errno;
        }
        attempts[i].pending = false;
        if (error == 0) {
          answers[i].answered = true;
          answers[i].detail = "answered";
        } else {
          answers[i].detail = FailureText(error, scaled);
        }
      }
    }
  } catch (...) {
    // Out of memory: what was learnt so far stands; the rest did not answer.
    if (answers.size() < kOrder.size()) {
      answers.clear();
      try {
        for (PrintProtocol protocol : kOrder) answers.push_back({protocol, {}, false, {}});
      } catch (...) {
      }
    }
  }
  return answers;
}

bool CheckDeviceUri(const std::string& uri, std::string* why) {
  const auto fail = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  if (uri.empty()) return fail("The address is empty.");
  for (char c : uri) {
    const auto u = static_cast<unsigned char>(c);
    if (u == ' ' || u == '\t') return fail("The address contains a blank.");
    if (u < 0x20 || u == 0x7F) return fail("The address contains a control character.");
    if (u >= 0x80) {
      return fail("The address contains a character that is not plain ASCII; write it as %XX.");
    }
  }

  const std::size_t schemeEnd = uri.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0) {
    return fail("The address must begin with a kind of connection, such as socket:// or ipp://.");
  }
  const std::string scheme = LowerText(std::string_view(uri).substr(0, schemeEnd));
  static constexpr std::array<std::string_view, 6> kSchemes{"socket", "lpd",  "ipp",
                                                            "ipps",   "http", "https"};
  if (std::find(kSchemes.begin(), kSchemes.end(), scheme) == kSchemes.end()) {
    return fail("\"" + uri.substr(0, schemeEnd) +
                "\" is not a kind of connection CUPS can print over here; use socket, lpd, ipp, "
                "ipps, http or https.");
  }

  const std::string_view rest = std::string_view(uri).substr(schemeEnd + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view path =
      authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
  if (authority.find('@') != std::string_view::npos) {
    // A password in the address would be shown in every list of queues.
    return fail("The address must not hold a user name or password.");
  }

  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return fail("The IPv6 address is missing its closing ].");
    const std::string inside(host.substr(1, close - 1));
    in6_addr scratch{};
    if (inet_pton(AF_INET6, inside.c_str(), &scratch) != 1) {
      return fail("\"" + inside + "\" is not a valid IPv6 address.");
    }
    const std::string_view after = host.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail("Only a port number may follow the IPv6 address.");
      port = after.substr(1);
      hasPort = true;
    }
    host = host.substr(0, close + 1);
  } else {
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      hasPort = true;
      host = host.substr(0, colon);
    }
    if (host.empty()) return fail("The address names no printer or print server (no host).");
    for (char c : host) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
      if (!ok) return fail(std::string("The host name contains '") + c + "', which no host name holds.");
    }
    // All digits and dots: meant as an IPv4 address, so it must be one.
    if (host.find_first_not_of("0123456789.") == std::string_view::npos) {
      const std::string dotted(host);
      in_addr scratch{};
      if (inet_pton(AF_INET, dotted.c_str(), &scratch) != 1) {
        return fail("\"" + dotted + "\" is not a valid IPv4 address.");
      }
    }
  }
  if (hasPort && !PortNumber(port, 65535)) {
    return fail("The port must be a number from 1 to 65535.");
  }
  if (scheme == "lpd" && (path.size() < 2 || path.front() != '/')) {
    // The lpd backend has nothing to send the job to without a queue.
    return fail("An lpd address must name the print server's queue, as in lpd://host/lp1.");
  }
  if (why != nullptr) why->clear();
  return true;
}

}  // namespace printing
