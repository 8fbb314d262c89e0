#include "device/device_commands.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "psi/psi.h"

namespace {

// A value travels up to its line feed; one holding a line end or a zero byte
// would be cut there by the print server and the rest read as more settings.
bool CanTravel(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Appends "KKKK :value\n"; false when the value cannot travel.
bool AppendLine(std::string& request, std::string_view key, std::string_view value) {
  if (!CanTravel(value)) return false;
  request.append(key).append(" :").append(value).push_back('\n');
  return true;
}

bool AppendLine(std::string& request, std::string_view key, int value) {
  return AppendLine(request, key, std::to_string(value));
}

using ReplyArea = std::unique_ptr<char[]>;

// A zero-filled reply area of kReplyBufferSize bytes.
ReplyArea NewReplyArea() { return ReplyArea(new char[kReplyBufferSize]()); }

// Sends a request whose reply is received and thrown away.
int SendDiscardingReply(const std::string& deviceId, std::string_view request) {
  try {
    ReplyArea reply = NewReplyArea();
    int length = 0;
    return SendDeviceRequest(deviceId, request, reply.get(), &length);
  } catch (...) {
    return COMMAND_EXCEPTION;
  }
}

int WriteSettings(const std::string& deviceId, const std::string& request, std::stop_token stop,
                  const SettingsTaken& taken) {
  if (deviceId.empty() || request.empty()) return COMMAND_BAD_ARGUMENT;
  // Any failure of the write itself, an exception included, is reported as -1.
  if (SendDiscardingReply(deviceId, request) != COMMAND_OK) return COMMAND_FAILED;
  if (taken) taken();
  return ApplyDeviceConfig(deviceId, std::move(stop));
}

// Text of a fixed 20-byte field of the protocol library: up to its first zero
// byte, at most 20 bytes.
std::string FieldText(const char* field) {
  return std::string(field, strnlen(field, kPsiTextSize));
}

}  // namespace

int MapPsiResult(int psiResult) {
  switch (psiResult) {
    case PSI_OK:
      return COMMAND_OK;
    case ERR_NETWORK:
      return COMMAND_NETWORK_ERROR;
    case ERR_DEVICE_NOTFOUND:
      return COMMAND_DEVICE_NOT_FOUND;
    default:
      return COMMAND_FAILED;
  }
}

std::string BuildWirelessRequest(const DeviceConfig& c) {
  std::string r = "9204:";
  bool ok = AppendLine(r, "7000", c.ssid);
  ok = ok && AppendLine(r, "7001", c.regionText);
  ok = ok && AppendLine(r, "7003", c.securityMode);
  ok = ok && AppendLine(r, "7004", c.keyLength);
  ok = ok && AppendLine(r, "7005", c.defaultKeyIndex);
  ok = ok && AppendLine(r, "7006", WepKeyText(c.wepKeys[0]));
  ok = ok && AppendLine(r, "7007", WepKeyText(c.wepKeys[1]));
  ok = ok && AppendLine(r, "7008", WepKeyText(c.wepKeys[2]));
  ok = ok && AppendLine(r, "7009", WepKeyText(c.wepKeys[3]));
  ok = ok && AppendLine(r, "7012", c.authType);
  ok = ok && AppendLine(r, "7018", c.value7018);
  ok = ok && AppendLine(r, "7019", c.wpaPassphrase);
  ok = ok && AppendLine(r, "7022", c.value7022);
  if (!ok) {
    // The partial request may hold a secret; do not leave it lying in memory.
    std::fill(r.begin(), r.end(), '\0');
    return {};
  }
  return r;
}

std::string BuildAddressRequest(const DeviceConfig& c) {
  std::string r = "9204:";
  bool ok = AppendLine(r, "0001", c.serverName);
  if (ok && !c.ipAddress.empty()) ok = AppendLine(r, "4000", c.ipAddress);
  if (ok && !c.value4001.empty()) ok = AppendLine(r, "4001", c.value4001);
  if (ok && !c.subnetMask.empty()) ok = AppendLine(r, "4002", c.subnetMask);
  if (ok) ok = AppendLine(r, "4020", c.dhcpEnabled != 0 ? "Enable" : "Disable");
  return ok ? r : std::string();
}

bool IsConnectReadyReply(std::string_view reply) {
  constexpr std::string_view kNotConnected = "not connected";
  constexpr std::string_view kConnectReady = "connect ready";
  return !reply.starts_with(kNotConnected) && reply.starts_with(kConnectReady);
}

int SendDeviceRequest(const std::string& deviceId, std::string_view request, char* reply,
                      int* replyLength) {
  if (deviceId.empty() || request.empty() || reply == nullptr || replyLength == nullptr) {
    return COMMAND_BAD_ARGUMENT;
  }
  if (request.size() > 65535) return COMMAND_BAD_ARGUMENT;  // beyond the framing's length field
  *replyLength = 0;
  try {
    const int result = PSISendResp(deviceId.c_str(), request.data(),
                                   static_cast<int>(request.size()), reply, replyLength);
    // Callers index the reply area with this length; keep it inside the area.
    *replyLength = std::clamp(*replyLength, 0, kReplyBufferSize);
    return MapPsiResult(result);
  } catch (...) {
    return COMMAND_EXCEPTION;
  }
}

int ReadDeviceConfig(const std::string& deviceId, DeviceConfig& config) {
  try {
    ResetDeviceConfig(config);
    ReplyArea reply = NewReplyArea();
    int length = 0;
    if (SendDeviceRequest(deviceId, kReadSettingsRequest, reply.get(), &length) != COMMAND_OK) {
      return COMMAND_FAILED;
    }
    if (ParseDeviceConfig(reply.get(), length, &config) != 0) return COMMAND_BAD_ARGUMENT;
    return COMMAND_OK;
  } catch (...) {
    return COMMAND_EXCEPTION;
  }
}

int WriteWirelessConfig(const std::string& deviceId, const DeviceConfig& config,
                        std::stop_token stop, const SettingsTaken& taken) {
  try {
    if (deviceId.empty()) return COMMAND_BAD_ARGUMENT;
    std::string request = BuildWirelessRequest(config);
    const int result = WriteSettings(deviceId, request, std::move(stop), taken);
    std::fill(request.begin(), request.end(), '\0');  // it carries the keys
    return result;
  } catch (...) {
    return COMMAND_EXCEPTION;
  }
}

int WriteAddressConfig(const std::string& deviceId, const DeviceConfig& config,
                       std::stop_token stop, const SettingsTaken& taken) {
  try {
    if (deviceId.empty()) return COMMAND_BAD_ARGUMENT;
    return WriteSettings(deviceId, BuildAddressRequest(config), std::move(stop), taken);
  } catch (...) {
    return COMMAND_EXCEPTION;
  }
}

int ApplyDeviceConfig(const std::string& deviceId, std::stop_token stop) {
  if (deviceId.empty()) return COMMAND_BAD_ARGUMENT;
  const int result = SendDiscardingReply(deviceId, kApplySettingsRequest);
  if (result != COMMAND_OK) return result;
  return PauseScaled(kApplyPause, std::move(stop)) ? COMMAND_OK : COMMAND_FAILED;
}

int StartSiteSurvey(const std::string& deviceId, int waitMs, std::stop_token stop) {
  if (deviceId.empty()) return COMMAND_BAD_ARGUMENT;
  const int result = SendDiscardingReply(deviceId, kSiteSurveyRequest);
  if (result != COMMAND_OK || waitMs <= 0) return result;
  return PauseScaled(std::chrono::milliseconds(waitMs), std::move(stop)) ? COMMAND_OK
                                                                          : COMMAND_FAILED;
}

int RequestSuggestedAddress(const std::string& deviceId) {
  if (deviceId.empty()) return COMMAND_BAD_ARGUMENT;
  return SendDiscardingReply(deviceId, kSuggestAddressRequest);
}

bool QueryConnectReady(const std::string& deviceId) {
  try {
    ReplyArea reply = NewReplyArea();
    int length = 0;
    if (SendDeviceRequest(deviceId, kConnectStateRequest, reply.get(), &length) != COMMAND_OK) {
      return false;
    }
    return IsConnectReadyReply(std::string_view(reply.get(), static_cast<std::size_t>(length)));
  } catch (...) {
    return false;
  }
}

bool ListPrintServers(std::vector<std::string>& foundIds, std::vector<std::string>& foundNames,
                      std::vector<std::string>& foundAddresses,
                      std::vector<std::string>& foundModels) {
  foundIds.clear();
  foundNames.clear();
  foundAddresses.clear();
  foundModels.clear();
  try {
    constexpr std::size_t kArrayBytes = std::size_t{kPsiMaxDevices} * kPsiTextSize;
    std::vector<char> ids(kArrayBytes), names(kArrayBytes), addresses(kArrayBytes),
        localAddresses(kArrayBytes);
    int count = 0;
    if (PSIFindDevices(ids.data(), names.data(), addresses.data(), localAddresses.data(),
                       &count) != 0) {
      return false;
    }
    count = std::clamp(count, 0, kPsiMaxDevices);
    for (int i = 0; i < count; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * kPsiTextSize;
      foundIds.push_back(FieldText(ids.data() + at));
      foundNames.push_back(FieldText(names.data() + at));
      foundAddresses.push_back(FieldText(addresses.data() + at));
      foundModels.emplace_back(kPrintServerModel);
    }
    return true;
  } catch (...) {
    // Keep the four lists the same length, whatever was appended so far.
    foundIds.clear();
    foundNames.clear();
    foundAddresses.clear();
    foundModels.clear();
    return false;
  }
}

bool PauseScaled(std::chrono::milliseconds nominal, std::stop_token stop) {
  const std::chrono::milliseconds scaled = PSIScaled(nominal);
  if (scaled <= std::chrono::milliseconds::zero()) return !stop.stop_requested();
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // With a stop token that can never be requested this is a plain sleep.
  wake.wait_for(lock, stop, scaled, [] { return false; });
  return !stop.stop_requested();
}
