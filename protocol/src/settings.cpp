#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "psi/psi.h"
#include "psi/settings_parse.h"

namespace psi {
namespace {

std::mutex settingsMutex;
PsiSettings& CurrentSettings() {
  static PsiSettings settings;
  return settings;
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::uint16_t> ParsePort(std::string_view text) {
  text = Trim(text);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<std::string> ParseIpv4(std::string_view text) {
  const std::string address(Trim(text));
  in_addr parsed{};
  if (address.empty() || inet_pton(AF_INET, address.c_str(), &parsed) != 1) return std::nullopt;
  return address;
}

std::optional<std::vector<std::string>> ParseAddressList(std::string_view text) {
  std::vector<std::string> addresses;
  if (Trim(text).empty()) return addresses;
  while (true) {
    const auto comma = text.find(',');
    const auto address = ParseIpv4(text.substr(0, comma));
    if (!address) return std::nullopt;
    addresses.push_back(*address);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return addresses;
}

std::optional<double> ParseTimingScale(std::string_view text) {
  text = Trim(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
      value <= 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace psi

void PSISetSettings(const PsiSettings& settings) {
  std::lock_guard lock(psi::settingsMutex);
  psi::CurrentSettings() = settings;
}

PsiSettings PSIGetSettings() {
  std::lock_guard lock(psi::settingsMutex);
  return psi::CurrentSettings();
}

bool PSILoadSettingsFromEnvironment() try {
  PsiSettings settings = PSIGetSettings();
  if (const char* port = std::getenv("SKYVALE_PSI_PORT")) {
    const auto parsed = psi::ParsePort(port);
    if (!parsed) return false;
    settings.udpPort = *parsed;
  }
  if (const char* broadcast = std::getenv("SKYVALE_PSI_BROADCAST")) {
    const auto parsed = psi::ParseIpv4(broadcast);
    if (!parsed) return false;
    settings.broadcastAddress = *parsed;
  }
  if (const char* locals = std::getenv("SKYVALE_PSI_LOCAL_ADDRESSES")) {
    const auto parsed = psi::ParseAddressList(locals);
    if (!parsed) return false;
    settings.localAddresses = *parsed;
  }
  if (const char* scale = std::getenv("SKYVALE_TIMING_SCALE")) {
    const auto parsed = psi::ParseTimingScale(scale);
    if (!parsed) return false;
    settings.timingScale = *parsed;
  }
  PSISetSettings(settings);
  return true;
} catch (...) {
  return false;
}

std::chrono::milliseconds PSIScaled(std::chrono::milliseconds nominal) {
  double scale = PSIGetSettings().timingScale;
  if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
  if (nominal.count() <= 0) return std::chrono::milliseconds(0);
  // Capped at a day so that an absurd scale cannot overflow a deadline.
  const double wanted = std::min(static_cast<double>(nominal.count()) * scale, 86'400'000.0);
  const auto scaled = static_cast<long long>(std::llround(wanted));
  // A wait never shrinks to nothing, so loops that wait keep waiting.
  return std::chrono::milliseconds(std::max(1LL, scaled));
}
