// The table of print servers found by the latest discovery: at most
// kPsiMaxDevices entries, unique by deviceId and sorted by it.
#pragma once

#include <array>
#include <span>

#include "psi/psi.h"

namespace psi {

// Compares two identifiers as the table orders them: at most kPsiTextSize
// bytes, ending at the first NUL, bytes as unsigned values. <0, 0 or >0.
// Either may be a shorter NUL-terminated text.
int CompareDeviceIds(const char* a, const char* b);

class DeviceTable {
 public:
  void Clear();
  // Appends the results in order, skipping identifiers already present and
  // anything beyond kPsiMaxDevices entries, then sorts by deviceId.
  void Merge(std::span<const DeviceEntry> results);
  // The entry whose deviceId equals `deviceId`, or nullptr.
  const DeviceEntry* Find(const char* deviceId) const;

  std::span<const DeviceEntry> entries() const { return {entries_.data(), static_cast<std::size_t>(count_)}; }
  int count() const { return count_; }

 private:
  void Sort();

  std::array<DeviceEntry, kPsiMaxDevices> entries_{};
  int count_ = 0;
};

}  // namespace psi
