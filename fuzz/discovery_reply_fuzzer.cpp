// Answers to the discovery request, as a discovery takes them: every
// datagram (cut at the receive buffer's 3072 bytes) decoded, the answers
// with a "GP" identifier listed once each, then merged into the device table
// that every later request looks its print server up in.
//
// Input: datagrams, each a two-byte little-endian length and its bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "psi/device_table.h"
#include "psi/framing.h"
#include "psi/psi.h"

namespace {

constexpr std::size_t kIdOffset = 5;
constexpr std::size_t kNameOffset = 69;

// The field as the datagram gives it: 20 bytes from `offset`, zeros where the
// datagram has ended.
bool FieldMatches(fuzz::Bytes datagram, std::size_t offset, const std::array<char, kPsiTextSize>& field) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    const std::uint8_t want = offset + i < datagram.size() ? datagram[offset + i] : 0;
    if (static_cast<std::uint8_t>(field[i]) != want) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input({data, size});
  std::vector<DeviceEntry> results;
  for (fuzz::Bytes datagram : fuzz::SplitDatagrams(input)) {
    datagram = datagram.first(std::min(datagram.size(), psi::kMaxReplyDatagramSize));
    const auto reply = psi::DecodeDiscoveryReply(datagram);
    const bool gp = datagram.size() > kIdOffset + 1 && datagram[kIdOffset] == 'G' &&
                    datagram[kIdOffset + 1] == 'P';
    fuzz::Check(reply.has_value() == gp, "an answer is taken exactly when its identifier starts GP");
    if (!reply) continue;
    fuzz::Check(FieldMatches(datagram, kIdOffset, reply->deviceId), "identifier from bytes 5 to 24");
    fuzz::Check(FieldMatches(datagram, kNameOffset, reply->deviceName), "name from bytes 69 to 88");

    DeviceEntry entry{};
    std::memcpy(entry.deviceId, reply->deviceId.data(), kPsiTextSize);
    std::memcpy(entry.deviceName, reply->deviceName.data(), kPsiTextSize);
    entry.transport = TRANSPORT_IP;
    const bool known = std::any_of(results.begin(), results.end(), [&](const DeviceEntry& e) {
      return psi::CompareDeviceIds(e.deviceId, entry.deviceId) == 0;
    });
    if (!known && results.size() < static_cast<std::size_t>(kPsiMaxDevices)) results.push_back(entry);
  }

  psi::DeviceTable table;
  table.Merge(results);
  const auto entries = table.entries();
  fuzz::Check(entries.size() == results.size(), "every distinct answer is in the table");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      fuzz::Check(psi::CompareDeviceIds(entries[i - 1].deviceId, entries[i].deviceId) < 0,
                  "the table is sorted and holds each identifier once");
    }
    fuzz::Check(table.Find(entries[i].deviceId) == &entries[i], "each entry is found by its identifier");
    // Callers look a print server up by a text that ends at its first zero
    // byte; an identifier that fills all 20 bytes must still be found so.
    char text[kPsiTextSize + 1] = {};
    std::memcpy(text, entries[i].deviceId, kPsiTextSize);
    fuzz::Check(table.Find(text) == &entries[i], "found by its identifier as a C text");
  }
  // A second merge of the same answers changes nothing.
  table.Merge(results);
  fuzz::Check(table.entries().size() == results.size(), "merging again adds nothing");
  return 0;
}
