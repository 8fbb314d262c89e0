// The test print server's side of the protocol, as its socket thread runs it
// for the datagrams of one source (Simulator::Impl::onDatagram, onRequest,
// answer): each datagram fed to the request reassembler, every complete
// request routed by its target to the demo print servers, handled by their
// DeviceState and its reply framed, discovery answered by every device. The
// simulator can listen on 0.0.0.0, so whatever reaches that port reaches this
// code. No sockets: the clock is moved by hand.
//
// Input: one byte of time that passes before each datagram (in tenths of a
// second), one byte of device faults (bit 0 link never up, 1 no DHCP server,
// 2 address taken, 3 writes refused, 4 the DHCP server stays silent), then
// datagrams, each a two-byte little-endian length and its bytes.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "device.h"
#include "fuzz_input.h"
#include "qvrsim/qvrsim.h"
#include "wire.h"

namespace {

using qvrsim::Clock;
using qvrsim::DeviceState;
using qvrsim::Settings;
using qvrsim::wire::Bytes;
using qvrsim::wire::Reassembler;

constexpr std::uint8_t kMagic = 0x40;
const std::string kDiscoveryTarget = "XXXXXXXX";

std::size_t TotalLength(fuzz::Bytes d) { return d[2] | (static_cast<std::size_t>(d[3]) << 8); }

// A datagram that is a whole request by itself: the header, nothing following,
// and exactly the payload its length announces.
bool IsWholeRequest(fuzz::Bytes d) {
  return d.size() >= qvrsim::kRequestHeaderSize && d[0] == kMagic && d[1] == 0 &&
         TotalLength(d) == d.size() - qvrsim::kRequestHeaderSize;
}

// A complete request is what its datagrams say it is, fragment by fragment.
void CheckComplete(const Reassembler& r, fuzz::Bytes last) {
  const std::string& request = r.request();
  const auto& datagrams = r.datagrams();
  const std::size_t piece = qvrsim::kRequestFragmentPayload;
  const std::size_t count = std::max<std::size_t>(1, (request.size() + piece - 1) / piece);
  fuzz::Check(datagrams.size() == count,
              "a request of L bytes comes in max(1, ceil(L/384)) datagrams");
  fuzz::Check(r.target().size() == qvrsim::kAddressSize, "the target is eight bytes");
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    const Bytes& d = datagrams[i];
    fuzz::Check(d.size() >= qvrsim::kRequestHeaderSize && d[0] == kMagic,
                "each fragment has the header");
    fuzz::Check(d[1] == count - 1 - i, "the remaining-count falls by one to zero");
    fuzz::Check(TotalLength(d) == request.size(), "every fragment announces the request's length");
    fuzz::Check(std::string(d.begin() + 4, d.begin() + 12) == r.target(), "one target");
    const std::string payload(d.begin() + 12, d.end());
    fuzz::Check(payload == request.substr(i * piece, piece),
                "the request is the fragments' payloads in order");
  }
  fuzz::Check(
      std::equal(datagrams.back().begin(), datagrams.back().end(), last.begin(), last.end()),
      "the request ends with the datagram just fed");
}

// The reply as the simulator sends it (Simulator::Impl::answer without
// faults) and as a client reads it.
void CheckReply(const std::string& text, std::uint8_t status, const std::string& identifier,
                std::size_t chunk) {
  const auto datagrams = qvrsim::wire::BuildReplyDatagrams(text, status, identifier, chunk);
  const std::string sent = text.substr(0, 65535);
  fuzz::Check(!datagrams.empty() && datagrams.size() <= 256, "one to 256 reply datagrams");
  std::string joined;
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    const Bytes& d = datagrams[i];
    fuzz::Check(d.size() >= qvrsim::kReplyHeaderSize && d[0] == kMagic,
                "each reply datagram has the header");
    fuzz::Check(d.size() <= qvrsim::kMaxReplyDatagram,
                "no reply datagram is longer than a client takes");
    fuzz::Check(d[1] == datagrams.size() - 1 - i && d[2] == status, "remaining-count and status");
    fuzz::Check((d[3] | (static_cast<std::size_t>(d[4]) << 8)) == sent.size(),
                "every datagram announces the reply's length");
    fuzz::Check(std::string(d.begin() + 5, d.begin() + 13) ==
                    (identifier + std::string(8, '\0')).substr(0, 8),
                "the tag is the identifier's first eight bytes");
    joined.append(d.begin() + qvrsim::kReplyHeaderSize, d.end());
  }
  fuzz::Check(joined == sent, "the reply is the datagrams' payloads in order");
}

// Reads the "9100:" report back: "KKKK : value" lines, each ended by CR LF.
bool ReportMatches(const std::string& text, const Settings& settings) {
  Settings read;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(pos, end - pos);
    if (line.size() < 7 || line.compare(4, 3, " : ") != 0) return false;
    if (!read.emplace(line.substr(0, 4), line.substr(7)).second) return false;
    pos = end + 2;
  }
  return read == settings;
}

// What the device holds must be what a client could read and write back: no
// line ends or zero bytes in a value, and every value one that a write of
// that key would take.
void CheckSettings(const DeviceState& device) {
  const Settings& settings = device.setup().settings;
  std::string all = "9204:";
  for (const auto& [key, value] : settings) {
    fuzz::Check(value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                "no CR, LF or zero byte in a setting");
    all += key + " :" + value + "\n";
  }
  fuzz::Check(qvrsim::WriteRefusal(all, settings).empty(),
              "every setting holds a value a write could give it");
  for (const auto& [key, value] : device.pending()) {
    fuzz::Check(settings.count(key) == 1 && key != "7021" && key != "4021",
                "only known, writable keys wait to be applied");
    fuzz::Check(value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                "no CR, LF or zero byte in a pending value");
  }
}

// The lines of an accepted "9204:" as the device should keep them.
Settings WrittenLines(const std::string& payload) {
  Settings lines;
  for (std::size_t pos = 5; pos < payload.size();) {
    const std::size_t end = payload.find('\n', pos);
    fuzz::Check(end != std::string::npos && end - pos >= 6, "an accepted line has its shape");
    const std::string key = payload.substr(pos, 4);
    if (key != "7021" && key != "4021") lines[key] = payload.substr(pos + 6, end - pos - 6);
    pos = end + 1;
  }
  return lines;
}

void Handle(DeviceState& device, const std::string& command, const std::string& payload,
            Clock::time_point now) {
  // Timed results first, so that what the request changes can be told apart.
  device.advance(now);
  const Settings before = device.setup().settings;
  const Settings pendingBefore = device.pending();
  const DeviceState::Answer answer = device.handle(command, payload, now, 1.0);
  const Settings& after = device.setup().settings;

  fuzz::Check(answer.status == 0 || (command == "9204" && answer.status == qvrsim::kRefusedStatus),
              "only a refused write has a non-zero status");
  if (command == "9204") {
    if (answer.status != 0) {
      fuzz::Check(answer.text == "ERROR\r\n", "a refused write answers ERROR");
      fuzz::Check(after == before && device.pending() == pendingBefore,
                  "a refused write changes nothing");
    } else {
      fuzz::Check(!device.setup().faults.refuseWrites, "under the refusal fault no write is taken");
      Settings expected = pendingBefore;
      for (const auto& [key, value] : WrittenLines(payload)) expected[key] = value;
      fuzz::Check(device.pending() == expected, "an accepted write waits with exactly its lines");
      fuzz::Check(after == before, "a write is kept apart until applied");
    }
  } else if (command == "9201") {
    fuzz::Check(device.pending().empty(), "applying empties what waited");
    for (const auto& [key, value] : pendingBefore) {
      if (key == "7017" || key == "4000") continue;  // set by the device as it rejoins
      fuzz::Check(after.at(key) == value, "applying keeps what was written");
    }
  } else if (command == "9100") {
    fuzz::Check(ReportMatches(answer.text, after), "the report reads back as the settings");
  } else if (command == "9202") {
    fuzz::Check(answer.text == (device.linkUp(now) ? "connect ready\r\n" : "not connected\r\n"),
                "the link answer follows the link");
  } else if (command == "9500") {
    fuzz::Check(answer.text == "ERROR\r\n" ||
                    (!answer.text.empty() && answer.text[0] >= '0' && answer.text[0] <= '3'),
                "a printer answer starts with its status digit");
  } else if (command != "9107" && command != "9206" && command != "9020") {
    fuzz::Check(answer.text == "ERROR\r\n" && after == before,
                "an unknown command changes nothing");
  }
  CheckSettings(device);
  for (const auto& [key, value] : after) {
    const std::string shown = qvrsim::LogValue(key, value);
    if (qvrsim::IsSecretKey(key)) {
      fuzz::Check(shown == (value.empty() ? "" : "********"), "a secret is never logged");
    } else {
      fuzz::Check(shown.size() <= 35 && std::all_of(shown.begin(), shown.end(),
                                                    [](char c) { return c >= 0x20 && c < 0x7F; }),
                  "a logged value is one short printable piece of a line");
    }
  }
  CheckReply(answer.text, answer.status, device.setup().identifier,
             device.setup().replyDatagramPayload);
}

// The answer to "9007:", built as the simulator does after taking in timed
// results (a new address from DHCP, a new name).
void CheckDiscoveryAnswer(DeviceState& device, Clock::time_point now) {
  device.advance(now);
  const Bytes d = qvrsim::wire::BuildDiscoveryReply(device.setup().identifier, device.name(),
                                                    device.setting("4000"));
  fuzz::Check(d.size() == qvrsim::kDiscoveryReplySize && d[0] == kMagic && d[1] == 0 && d[2] == 0,
              "a discovery answer is one 89-byte datagram");
  const auto field = [&](std::size_t offset, const std::string& text) {
    std::string want = text.substr(0, qvrsim::kDiscoveryFieldSize);
    want.resize(qvrsim::kDiscoveryFieldSize, '\0');
    const auto begin = d.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::string(begin, begin + qvrsim::kDiscoveryFieldSize) == want;
  };
  fuzz::Check(field(qvrsim::kDiscoveryIdOffset, device.setup().identifier), "identifier at byte 5");
  fuzz::Check(field(qvrsim::kDiscoveryNameOffset, device.name()), "name at byte 69");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input({data, size});
  const auto step = std::chrono::milliseconds(100) * input.TakeByte();
  const std::uint8_t faults = input.TakeByte();

  static const std::vector<qvrsim::DeviceSetup> demo = qvrsim::DemoDevices();
  Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
  std::vector<DeviceState> devices;
  devices.reserve(demo.size());
  for (qvrsim::DeviceSetup setup : demo) {
    setup.faults.linkNeverUp = (faults & 1) != 0;
    setup.faults.noDhcpServer = (faults & 2) != 0;
    setup.faults.addressTaken = (faults & 4) != 0;
    setup.faults.refuseWrites = (faults & 8) != 0;
    setup.dhcp.serverAnswers = (faults & 16) == 0;
    devices.emplace_back(std::move(setup), now);
  }

  Reassembler reassembler;
  int dropped = 0;
  for (const fuzz::Bytes datagram : fuzz::SplitDatagrams(input)) {
    now += step;
    const auto result = reassembler.feed(datagram);
    fuzz::Check(reassembler.droppedRequests() >= dropped, "the dropped count never falls");
    dropped = reassembler.droppedRequests();
    if (IsWholeRequest(datagram)) {
      // Nothing fed before can cost a good request its answer.
      fuzz::Check(result == Reassembler::Result::Complete,
                  "a whole request in one datagram completes");
    }
    if (result == Reassembler::Result::Malformed) {
      fuzz::Check(!reassembler.inProgress(), "a refused datagram leaves no request in progress");
    }
    if (result != Reassembler::Result::Complete) continue;
    CheckComplete(reassembler, datagram);

    const std::string command = qvrsim::CommandOf(reassembler.request());
    fuzz::Check(command.empty() || (command.size() == 4 && reassembler.request()[4] == ':' &&
                                    std::all_of(command.begin(), command.end(),
                                                [](char c) { return c >= '0' && c <= '9'; })),
                "a command is four digits before a colon");
    if (reassembler.target() == kDiscoveryTarget) {
      // Only discovery goes to every device.
      if (command == "9007") {
        for (DeviceState& device : devices) CheckDiscoveryAnswer(device, now);
      }
      continue;
    }
    for (DeviceState& device : devices) {
      if (device.setup().identifier.compare(0, qvrsim::kAddressSize, reassembler.target()) != 0) {
        continue;
      }
      if (command == "9007") {
        CheckDiscoveryAnswer(device, now);
      } else {
        Handle(device, command, reassembler.request(), now);
      }
    }
  }
  return 0;
}
