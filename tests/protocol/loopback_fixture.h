// A test print server on 127.0.0.1 and the library pointed at it: its own
// port, loopback as the only local address and "broadcast" address, and a
// small timing scale.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "psi/psi.h"
#include "qvrsim/qvrsim.h"

namespace psitest {

struct Found {
  std::vector<std::string> ids, names, addresses, localAddresses;
};

inline std::string Slot(const std::vector<char>& array, int i) {
  const char* text = array.data() + i * kPsiTextSize;
  return std::string(text, strnlen(text, kPsiTextSize));
}

// Runs PSIFindDevices and returns its four lists.
inline Found FindDevices() {
  std::vector<char> ids(kPsiMaxDevices * kPsiTextSize), names(ids.size()),
      addresses(ids.size()), locals(ids.size());
  int count = -1;
  EXPECT_EQ(PSIFindDevices(ids.data(), names.data(), addresses.data(), locals.data(), &count), 0);
  Found found;
  for (int i = 0; i < count; ++i) {
    found.ids.push_back(Slot(ids, i));
    found.names.push_back(Slot(names, i));
    found.addresses.push_back(Slot(addresses, i));
    found.localAddresses.push_back(Slot(locals, i));
  }
  return found;
}

class LoopbackTest : public ::testing::Test {
 protected:
  // Exchanges at this scale: 9 s of waiting per datagram become 0.45 s, the
  // 40 s deadline 2 s; room enough for a busy machine.
  static constexpr double kScale = 0.05;

  void SetUp() override { sim_.setTimingScale(kScale); }

  // Starts the server with the devices added so far and points the library at it.
  void StartServer(std::vector<std::string> localAddresses = {"127.0.0.1"},
                   double scale = kScale) {
    std::string error;
    ASSERT_TRUE(sim_.start(&error)) << error;
    PsiSettings settings;
    settings.udpPort = sim_.port();
    settings.broadcastAddress = "127.0.0.1";
    settings.localAddresses = std::move(localAddresses);
    settings.timingScale = scale;
    PSISetSettings(settings);
    ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  }

  void TearDown() override {
    PSICleanup();
    sim_.stop();
    PSISetSettings(PsiSettings{});
  }

  // Sends `request` and returns the result; the reply lands in reply_.
  int Send(const std::string& deviceId, const std::string& request) {
    reply_.assign(kPsiReplyAreaSize, 0);
    replyLength_ = -1;
    return PSISendResp(deviceId.c_str(), request.data(), static_cast<int>(request.size()),
                       reply_.data(), &replyLength_);
  }
  std::string ReplyText() const {
    return replyLength_ < 0 ? std::string() : std::string(reply_.data(), replyLength_);
  }

  qvrsim::Simulator sim_;
  std::vector<char> reply_;
  int replyLength_ = -1;
};

}  // namespace psitest
