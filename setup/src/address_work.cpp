#include "setup/address_work.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>

#include <device/device_commands.h>

std::optional<std::uint32_t> AddressValue(const std::string& text) {
  // inet_aton reads every form inet_addr does, and unlike inet_addr it can
  // tell "255.255.255.255" from a text that is no address at all.
  in_addr address{};
  if (inet_aton(text.c_str(), &address) == 0) return std::nullopt;
  return ntohl(address.s_addr);
}

AddressFields FieldsOf(std::uint32_t hostOrder) {
  return {static_cast<int>((hostOrder >> 24) & 0xFF), static_cast<int>((hostOrder >> 16) & 0xFF),
          static_cast<int>((hostOrder >> 8) & 0xFF), static_cast<int>(hostOrder & 0xFF)};
}

std::string DottedText(const AddressFields& fields) {
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", fields[0], fields[1], fields[2], fields[3]);
  return text;
}

std::optional<AddressFields> ControlFieldsOf(const std::string& text) {
  AddressFields fields{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    int value = 0;
    while (at < text.size() && at - start < 3 && text[at] >= '0' && text[at] <= '9')
      value = value * 10 + (text[at++] - '0');
    if (at == start || value > 255) return std::nullopt;
    fields[i] = value;
  }
  if (at != text.size()) return std::nullopt;
  return fields;
}

bool IsUsableAddressText(const std::string& text) {
  return text != "0.0.0.0" && text != "255.255.255.255";
}

bool IsAcceptedMask(const AddressFields& mask) {
  for (int field : mask)
    if (field < 0 || field > 255) return false;
  if ((mask[0] & 0xE0) != 0xE0) return false;
  if ((mask[3] & 3) != 0) return false;
  const std::uint32_t value = (std::uint32_t(mask[0]) << 24) | (std::uint32_t(mask[1]) << 16) |
                              (std::uint32_t(mask[2]) << 8) | std::uint32_t(mask[3]);
  // Ones followed only by zeros: the complement plus one is a power of two.
  const std::uint32_t hostPart = ~value;
  return (hostPart & (hostPart + 1)) == 0;
}

std::chrono::milliseconds RetryPause(const hostnet::AdapterList& adapters) {
  return adapters.size() > 1 ? kRetryPauseSeveralAdapters : kRetryPause;
}

int RetryWorker(const std::string& deviceId, std::chrono::milliseconds pause, DeviceConfig& config,
                std::stop_token stop) {
  int result = StartSiteSurvey(deviceId, kRetrySurveyWaitMs, stop);
  if (result != COMMAND_OK) return result;
  result = RequestSuggestedAddress(deviceId);
  if (result != COMMAND_OK) return result;
  if (!PauseScaled(pause, stop)) return COMMAND_FAILED;
  // A failed read resets the record it fills; the wizard's settings, the
  // wireless ones included, must not be lost to it.
  DeviceConfig read;
  result = ReadDeviceConfig(deviceId, read);
  if (result != COMMAND_OK) return result < 0 ? result : COMMAND_FAILED;
  config = std::move(read);
  return config.ipAddress == kNoAddress ? kRetryNoAddress : kRetryGotAddress;
}
