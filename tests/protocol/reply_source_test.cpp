// Replies count only when they come from the print server's UDP port: a
// datagram from any other port is dropped, however well it is formed, in
// exchanges and in discovery. The source address is not checked (a print
// server's address changes while it joins the wireless network), so these
// tests send from 127.0.0.1 throughout and vary the port only.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "psi/psi.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reply datagrams as a print server frames them: 0x40, datagrams still
// following, status, total length (little-endian), eight tag bytes, then up to
// `chunk` payload bytes.
std::vector<Bytes> Reply(const std::string& payload, std::uint8_t status = 0,
                         std::size_t chunk = 1400) {
  std::vector<Bytes> out;
  const std::size_t count = std::max<std::size_t>(1, (payload.size() + chunk - 1) / chunk);
  for (std::size_t i = 0; i < count; ++i) {
    Bytes d = {0x40, static_cast<std::uint8_t>(count - 1 - i), status,
               static_cast<std::uint8_t>(payload.size() & 0xFF),
               static_cast<std::uint8_t>(payload.size() >> 8)};
    const std::string tag = "GP1A2B3C";
    d.insert(d.end(), tag.begin(), tag.end());
    const std::string piece = payload.substr(i * chunk, chunk);
    d.insert(d.end(), piece.begin(), piece.end());
    out.push_back(std::move(d));
  }
  return out;
}

// An answer to "9007:": identifier at byte 5, name at byte 69, 89 bytes.
Bytes DiscoveryAnswer(const std::string& id, const std::string& name) {
  Bytes d(89, 0);
  d[0] = 0x40;
  d[3] = 89 - 13;
  std::copy(id.begin(), id.end(), d.begin() + 5);
  std::copy(name.begin(), name.end(), d.begin() + 69);
  return d;
}

int LoopbackSocket(std::uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  socklen_t length = sizeof local;
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  *port = ntohs(local.sin_port);
  return fd;
}

// A print server of the test's own on 127.0.0.1, with a second socket on
// another port of the same address. For each request it sends what the
// script lists for that command, in order, each datagram from the server's
// port or from the other one; once a request has come, it also sends
// `chatter` (when given) from the other port every 20 ms until it is destroyed.
class TwoPortServer {
 public:
  struct Send {
    bool fromOtherPort;
    Bytes bytes;
  };
  using Script = std::map<std::string, std::vector<Send>>;  // by command, "9100"

  explicit TwoPortServer(Script script, Bytes chatter = {})
      : script_(std::move(script)), chatter_(std::move(chatter)) {
    server_ = LoopbackSocket(&port_);
    std::uint16_t otherPort = 0;
    other_ = LoopbackSocket(&otherPort);
    EXPECT_NE(otherPort, port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TwoPortServer() {
    stop_ = true;
    thread_.join();
    close(server_);
    close(other_);
  }
  std::uint16_t port() const { return port_; }
  int requests(const std::string& command) const {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(command);
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  void SendTo(int fd, const Bytes& bytes, const sockaddr_in& to) {
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  void Serve() {
    sockaddr_in client{};
    bool heard = false;
    while (!stop_) {
      pollfd entry{server_, POLLIN, 0};
      if (poll(&entry, 1, 20) == 1) {
        std::uint8_t request[512];
        socklen_t length = sizeof client;
        const ssize_t n = recvfrom(server_, request, sizeof request, 0,
                                   reinterpret_cast<sockaddr*>(&client), &length);
        if (n < 16) continue;  // header and a four-digit command
        heard = true;
        const std::string command(reinterpret_cast<const char*>(request) + 12, 4);
        {
          std::lock_guard lock(mutex_);
          ++counts_[command];
        }
        for (const Send& s : script_[command]) {
          SendTo(s.fromOtherPort ? other_ : server_, s.bytes, client);
        }
      }
      if (heard && !chatter_.empty()) SendTo(other_, chatter_, client);
    }
  }

  Script script_;
  Bytes chatter_;
  int server_ = -1;
  int other_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::thread thread_;
};

class ReplySourceTest : public ::testing::Test {
 protected:
  // 9 s for the first reply datagram: 0.45 s; discovery's 12 s idle end 0.6 s
  // and its 40 s deadline 2 s.
  static constexpr double kScale = 0.05;

  void PointAt(const TwoPortServer& server) {
    PsiSettings settings;
    settings.udpPort = server.port();
    settings.broadcastAddress = "127.0.0.1";
    settings.localAddresses = {"127.0.0.1"};
    settings.timingScale = kScale;
    PSISetSettings(settings);
    ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  }
  void TearDown() override {
    PSICleanup();
    PSISetSettings(PsiSettings{});
  }
};

TEST_F(ReplySourceTest, AnExchangeTakesOnlyTheReplyFromTheServersPort) {
  const std::string real = "0001 : Office\r\n7000 : HomeNet\r\n4000 : 192.168.1.50\r\n";
  const auto pieces = Reply(real, 0, 20);
  ASSERT_EQ(pieces.size(), 3u);
  // Well formed in every respect but its source port: the piece that would
  // complete the reply, with other bytes.
  Bytes lastPiece = pieces[2];
  std::fill(lastPiece.begin() + 13, lastPiece.end(), '!');

  struct Case {
    const char* what;
    std::vector<TwoPortServer::Send> sends;
  };
  const Case cases[] = {
      {"a whole reply first", {{true, Reply("FAKE\r\n")[0]}, {false, Reply(real)[0]}}},
      {"a refusal first", {{true, Reply("ERROR\r\n", 1)[0]}, {false, Reply(real)[0]}}},
      {"the last piece of the reply, early",
       {{false, pieces[0]}, {false, pieces[1]}, {true, lastPiece}, {false, pieces[2]}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoPortServer server({{"9100", c.sends}});
    PointAt(server);
    DeviceEntry device{};
    std::strcpy(device.deviceId, "GP1A2B3C");
    device.transport = TRANSPORT_IP;
    std::vector<char> reply(kPsiReplyAreaSize);
    int length = -1;
    EXPECT_EQ(PSIUdpExchange(device, "9100:\r\n", 7, reply.data(), &length), PSI_OK);
    EXPECT_EQ(std::string(reply.data(), static_cast<std::size_t>(std::max(length, 0))), real);
    // Taken from the first sending: the other port's datagram did not count
    // as a bad reply either.
    EXPECT_EQ(server.requests("9100"), 1);
    PSICleanup();
  }
}

TEST_F(ReplySourceTest, DiscoveryListsOnlyAnswersFromTheServersPort) {
  // An answer for another print server keeps coming from the other port, long
  // after the real one: it is neither listed nor keeps the discovery
  // listening, which ends twelve (scaled) seconds after the real answer
  // instead of being cut off at the deadline.
  TwoPortServer server({{"9007", {{false, DiscoveryAnswer("GP1A2B3C", "Office")}}}},
                       DiscoveryAnswer("GP666666", "Impostor"));
  PointAt(server);
  std::vector<DeviceEntry> results(kPsiMaxDevices);
  int count = 0;
  EXPECT_EQ(PSIUdpDiscover(results.data(), &count), 1) << "ended by the idle time";
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(results[0].deviceId, "GP1A2B3C");
  EXPECT_STREQ(results[0].deviceName, "Office");
  EXPECT_STREQ(results[0].address, "127.0.0.1");
}

}  // namespace
