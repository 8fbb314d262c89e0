#include "psi/device_table.h"

#include <algorithm>
#include <cstring>

namespace psi {

int CompareDeviceIds(const char* a, const char* b) {
  for (int i = 0; i < kPsiTextSize; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

void DeviceTable::Clear() {
  entries_.fill(DeviceEntry{});
  count_ = 0;
}

void DeviceTable::Merge(std::span<const DeviceEntry> results) {
  for (const DeviceEntry& result : results) {
    if (count_ >= kPsiMaxDevices) break;
    if (Find(result.deviceId) != nullptr) continue;
    entries_[static_cast<std::size_t>(count_++)] = result;
  }
  Sort();
}

const DeviceEntry* DeviceTable::Find(const char* deviceId) const {
  for (const DeviceEntry& entry : entries()) {
    if (CompareDeviceIds(entry.deviceId, deviceId) == 0) return &entry;
  }
  return nullptr;
}

void DeviceTable::Sort() {
  std::stable_sort(entries_.begin(), entries_.begin() + count_,
                   [](const DeviceEntry& a, const DeviceEntry& b) {
                     return CompareDeviceIds(a.deviceId, b.deviceId) < 0;
                   });
}

}  // namespace psi
