// ICMP packets that reach the ping of the verification page: ParseEchoReply
// over a packet from a datagram socket (ICMP message only) and from a raw
// socket (IPv4 header first).
//
// Input: the packet's bytes.
#include "fuzz_input.h"
#include "hostnet/icmp_echo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Bytes packet(data, size);
  for (const bool withIpHeader : {false, true}) {
    hostnet::EchoReply reply;
    if (!hostnet::ParseEchoReply(packet, withIpHeader, reply)) continue;
    std::size_t offset = 0;
    if (withIpHeader) {
      fuzz::Check(size >= 20 && (packet[0] >> 4) == 4, "an IPv4 header comes first");
      offset = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
    }
    fuzz::Check(size >= offset + 8, "an echo reply has its eight header bytes");
    fuzz::Check(packet[offset] == 0 && packet[offset + 1] == 0, "type 0, code 0");
    fuzz::Check(reply.identifier == (packet[offset + 4] << 8 | packet[offset + 5]) &&
                    reply.sequence == (packet[offset + 6] << 8 | packet[offset + 7]),
                "identifier and sequence in network order");
    fuzz::Check(reply.data.size() == size - offset - 8, "the data is the rest of the packet");
  }
  return 0;
}
