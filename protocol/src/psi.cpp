// Module state: start-up, shut-down, the device table and the entry points
// that use it.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "module.h"
#include "psi/device_table.h"
#include "psi/psi.h"

namespace psi {

std::mutex resultsLock;
std::mutex replyLock;
std::atomic<std::uint64_t> stopGeneration{0};

namespace {

// Failure bits of PSIInit, one per transport.
constexpr int kIpxFailed = 0x11;
constexpr int kIpFailed = 0x12;
constexpr int kNetbiosFailed = 0x14;

struct Module {
  bool started = false;
  bool socketsStarted = false;
  int mode = 0;
  int netbiosTimeout = 0;
  // Exists from the first discovery until PSICleanup. No lock: discovery and
  // exchanges never run at the same time.
  std::unique_ptr<DeviceTable> table;
};

Module module;

void CopySlot(char* array, int slot, const char* field) {
  if (array != nullptr) std::memcpy(array + slot * kPsiTextSize, field, kPsiTextSize);
}

}  // namespace
}  // namespace psi

int PSIInit(int mode, int netbiosTimeout) {
  using namespace psi;
  int failures = 0;
  // POSIX sockets need no start-up; a probe socket tells whether IPv4 works.
  if ((mode & (TRANSPORT_IPX | TRANSPORT_IP)) != 0) module.socketsStarted = true;
  if ((mode & TRANSPORT_IP) != 0) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
      failures |= kIpFailed;
    } else {
      ::close(probe);
    }
  }
  // IPX/SPX and NetBIOS are not offered here.
  if ((mode & TRANSPORT_IPX) != 0) failures |= kIpxFailed;
  if ((mode & TRANSPORT_NETBIOS) != 0) failures |= kNetbiosFailed;
  module.mode = mode;
  module.netbiosTimeout = netbiosTimeout;
  module.started = true;
  return failures;
}

void PSICleanup() {
  using namespace psi;
  if (!module.started) return;
  module.socketsStarted = false;
  module.table.reset();
  module.mode = 0;
  module.started = false;
}

int PSIGetDevice(const char* deviceId, DeviceEntry* out) {
  using namespace psi;
  if (deviceId == nullptr || out == nullptr || !module.table) return 0;
  const DeviceEntry* entry = module.table->Find(deviceId);
  if (entry == nullptr) return 0;
  *out = *entry;
  return 1;
}

int PSISendResp(const char* deviceId, const char* request, int requestLength, char* reply,
                int* replyLength) {
  DeviceEntry device{};
  if (PSIGetDevice(deviceId, &device) == 0) return ERR_DEVICE_NOTFOUND;
  return PSIExchange(device, request, requestLength, reply, replyLength);
}

int PSIExchange(const DeviceEntry& device, const char* request, int requestLength, char* reply,
                int* replyLength) {
  if (device.transport == TRANSPORT_IP && (psi::module.mode & TRANSPORT_IP) != 0) {
    return PSIUdpExchange(device, request, requestLength, reply, replyLength);
  }
  return ERR_DEVICE_NOTFOUND;
}

namespace psi {
namespace {

// PSIFindDevices, ended early when `wanted` is given and holds for a print
// server heard; returns whether it did.
bool FindDevices(const PsiDeviceWanted* wanted, char* ids, char* names, char* addresses,
                 char* localAddresses, int* count) {
  bool wantedHeard = false;
  try {
    std::vector<DeviceEntry> results(kPsiMaxDevices);
    int found = 0;
    if ((module.mode & TRANSPORT_IP) != 0) {
      UdpDiscover(results.data(), &found, wanted, &wantedHeard);
    }
    found = std::clamp(found, 0, kPsiMaxDevices);

    if (!module.table) module.table = std::make_unique<DeviceTable>();
    module.table->Clear();
    module.table->Merge(std::span(results.data(), static_cast<std::size_t>(found)));
  } catch (...) {
    // Out of memory: the table stays as far as it got, possibly empty.
  }
  const int listed = module.table ? module.table->count() : 0;
  for (int i = 0; i < listed; ++i) {
    const DeviceEntry& entry = module.table->entries()[static_cast<std::size_t>(i)];
    CopySlot(ids, i, entry.deviceId);
    CopySlot(names, i, entry.deviceName);
    CopySlot(addresses, i, entry.address);
    CopySlot(localAddresses, i, entry.localAddress);
  }
  if (count != nullptr) *count = listed;
  return wantedHeard;
}

}  // namespace
}  // namespace psi

int PSIFindDevices(char* ids, char* names, char* addresses, char* localAddresses, int* count) {
  psi::FindDevices(nullptr, ids, names, addresses, localAddresses, count);
  return 0;
}

int PSIFindDevicesUntil(const PsiDeviceWanted& wanted, char* ids, char* names, char* addresses,
                        char* localAddresses, int* count) {
  return psi::FindDevices(&wanted, ids, names, addresses, localAddresses, count) ? 1 : 0;
}

void PSIStopPending() { psi::stopGeneration.fetch_add(1); }
