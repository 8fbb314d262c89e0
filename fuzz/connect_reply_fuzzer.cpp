// The reply to "9202:" that tells whether the wireless link is up:
// IsConnectReadyReply over the reply's bytes.
//
// Input: the reply's bytes.
#include <string_view>

#include "device/device_commands.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply = fuzz::AsText({data, size});
  const bool ready = IsConnectReadyReply(reply);
  fuzz::Check(ready == (reply.substr(0, 13) == "connect ready"), "ready exactly after connect ready");
  // Only the first 13 bytes count.
  if (size > 13) fuzz::Check(IsConnectReadyReply(reply.substr(0, 13)) == ready, "the rest does not count");
  return 0;
}
