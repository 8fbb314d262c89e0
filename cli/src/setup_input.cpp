#include "cli/setup_input.h"

#include <algorithm>
#include <cctype>

#include "cli/exit_codes.h"
#include "cli/passphrase.h"
#include "cli/views.h"
#include "device/wep_keys.h"
#include "resources/message_texts.h"
#include "setup/address_work.h"
#include "setup/security_input.h"

namespace cli {

namespace {

// The address page's name field takes at most this many characters.
constexpr std::size_t kNameLimit = 15;

bool HoldsLineEnd(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

Refusal WizardRefusal(int code, int id) {
  const char* text = texts::WizardString(id);
  return {code, text ? text : "", id};
}

std::size_t KeyDigits(SecurityKind kind) {
  return kind == SecurityKind::Wep128 ? kWepKeyDigits128 : kWepKeyDigits64;
}

Refusal KeyRefusal(int key, WepKeyCheck check, std::size_t digits) {
  const InputMessage message = WepKeyMessage(check, digits);
  Refusal refusal = message.text ? Refusal{kExitBadKey, message.text, 0}
                                 : WizardRefusal(kExitBadKey, message.id);
  refusal.text = "key " + std::to_string(key + 1) + ": " + refusal.text;
  return refusal;
}

}  // namespace

Secrets::~Secrets() {
  for (auto& key : wepKeys) WipeSecret(key);
  WipeSecret(wpaPassphrase);
}

const char* SecurityKindName(SecurityKind kind) {
  switch (kind) {
    case SecurityKind::None: return "none";
    case SecurityKind::Wep64: return "wep64";
    case SecurityKind::Wep128: return "wep128";
    case SecurityKind::WpaPsk: return "wpa-psk";
  }
  return "none";
}

std::optional<SecurityKind> SecurityKindFromName(std::string_view name) {
  for (SecurityKind kind :
       {SecurityKind::None, SecurityKind::Wep64, SecurityKind::Wep128, SecurityKind::WpaPsk}) {
    if (EqualIgnoringCase(name, SecurityKindName(kind))) return kind;
  }
  return std::nullopt;
}

std::optional<int> RegionFromText(std::string_view text) {
  for (const RegionEntry& region : kRegionTable) {
    if (EqualIgnoringCase(text, region.name) || text == std::to_string(region.code))
      return region.code;
  }
  return std::nullopt;
}

std::optional<Refusal> CheckChoices(ServerRequest& request, int usageCode) {
  if (request.wireless) {
    const std::string& ssid = request.wireless->ssid;
    if (ssid.empty() || ssid.size() > kSsidLimit || HoldsLineEnd(ssid)) {
      return Refusal{usageCode,
                     "the SSID must be 1 to " + std::to_string(kSsidLimit) +
                         " bytes without a line end",
                     0};
    }
    if (request.wireless->defaultKeyIndex < 0 || request.wireless->defaultKeyIndex > 3)
      return Refusal{usageCode, "the default key must be 1 to 4", 0};
  }
  if (request.address) {
    AddressChoice& choice = *request.address;
    if (choice.address) {
      const auto fields = ControlFieldsOf(*choice.address);
      if (!fields || !IsUsableAddressText(DottedText(*fields)))
        return Refusal{kExitBadAddress, texts::kInvalidAddress, 0};
      choice.address = DottedText(*fields);
    }
    if (choice.mask) {
      const auto fields = ControlFieldsOf(*choice.mask);
      if (!fields || !IsAcceptedMask(*fields))
        return Refusal{kExitBadAddress, texts::kInvalidMask, 0};
      choice.mask = DottedText(*fields);
    }
    if (choice.name && (choice.name->size() > kNameLimit || HoldsLineEnd(*choice.name))) {
      return Refusal{usageCode,
                     "the print server name must be at most " + std::to_string(kNameLimit) +
                         " bytes without a line end",
                     0};
    }
  }
  return std::nullopt;
}

SecretKind SecretKindFor(const WirelessChoice& choice) {
  switch (choice.security) {
    case SecurityKind::None: return SecretKind::None;
    case SecurityKind::WpaPsk: return SecretKind::WpaPassphrase;
    case SecurityKind::Wep64:
    case SecurityKind::Wep128:
      return choice.generateKeys ? SecretKind::WepPassphrase : SecretKind::WepKeys;
  }
  return SecretKind::None;
}

std::vector<std::string> ReadSecretLines(SecretKind kind, std::istream& in, int terminalFd,
                                         std::ostream& prompts) {
  std::vector<std::string> lines;
  if (kind == SecretKind::None) return lines;
  const int count = kind == SecretKind::WepKeys ? 4 : 1;
  for (int i = 0; i < count; ++i) {
    std::optional<std::string> line;
    if (terminalFd >= 0) {
      const std::string prompt = kind == SecretKind::WepKeys
                                     ? "WEP key " + std::to_string(i + 1) + " (Enter for none): "
                                 : kind == SecretKind::WpaPassphrase ? "WPA-PSK passphrase: "
                                                                     : "WEP passphrase: ";
      line = ReadPassphraseFromTerminal(terminalFd, prompts, prompt);
    } else {
      line = ReadPassphraseLine(in);
    }
    if (!line) break;
    lines.push_back(std::move(*line));
  }
  return lines;
}

std::optional<Refusal> MakeSecrets(const WirelessChoice& choice, std::vector<std::string>& lines,
                                   Secrets& secrets) {
  struct Wipe {
    std::vector<std::string>& lines;
    ~Wipe() {
      for (auto& line : lines) WipeSecret(line);
      lines.clear();
    }
  } wipe{lines};
  const std::string empty;
  const std::string& first = lines.empty() ? empty : lines.front();
  switch (SecretKindFor(choice)) {
    case SecretKind::None:
      return std::nullopt;
    case SecretKind::WpaPassphrase:
      if (!IsAcceptedWpaPassphrase(first))
        return WizardRefusal(kExitBadWpaPassphrase, texts::IDS_BAD_WPA_KEY);
      secrets.wpaPassphrase = first;
      return std::nullopt;
    case SecretKind::WepPassphrase: {
      if (first.empty() || first.size() > kWepPassphraseLimit)
        return WizardRefusal(kExitBadInput, texts::IDS_PASSPHRASE_LENGTH);
      std::string bytes;
      if (!PassphraseBytesForKeys(first, bytes))
        return Refusal{kExitBadInput, texts::kPassphraseCharset, 0};
      if (choice.security == SecurityKind::Wep128) {
        std::string key;
        const bool made = DeriveWep128Key(bytes, key);
        WipeSecret(bytes);
        if (!made) return Refusal{kExitFailure, texts::kMd5Refused, 0};
        secrets.wepKeys.fill(key);
        WipeSecret(key);
      } else {
        secrets.wepKeys = DeriveWep64Keys(bytes);
        WipeSecret(bytes);
      }
      break;
    }
    case SecretKind::WepKeys:
      for (std::size_t i = 0; i < secrets.wepKeys.size(); ++i)
        secrets.wepKeys[i] = i < lines.size() ? lines[i] : std::string();
      break;
  }
  // WEP keys, typed or derived (a derived all-zero key is empty and so
  // refused as the default key, as the wizard refuses it).
  const std::size_t digits = KeyDigits(choice.security);
  for (int key = 0; key < 4; ++key) {
    const std::string& text = secrets.wepKeys[static_cast<std::size_t>(key)];
    const WepKeyCheck check = CheckDefaultWepKey(text, digits);
    if (key == choice.defaultKeyIndex) {
      if (check != WepKeyCheck::Ok) return KeyRefusal(key, check, digits);
    } else if (check != WepKeyCheck::Ok && check != WepKeyCheck::Empty) {
      return KeyRefusal(key, check, digits);
    }
  }
  return std::nullopt;
}

void ApplyWireless(DeviceConfig& config, const WirelessChoice& choice, const Secrets& secrets) {
  const int mode = choice.security == SecurityKind::None     ? kSecurityNone
                   : choice.security == SecurityKind::WpaPsk ? kSecurityWpaPsk
                                                             : kSecurityWep;
  // The network page keeps keys and passphrase only for the network the
  // print server is already set to.
  if (config.ssid != choice.ssid || config.securityMode != mode) {
    for (auto& key : config.wepKeys) SetWepKey(key, {});
    WipeSecret(config.wpaPassphrase);
  }
  config.ssid = choice.ssid;
  config.securityMode = mode;
  switch (choice.security) {
    case SecurityKind::None:
      config.keyLength = 0;
      config.authType = kAuthOpenSystem;
      break;
    case SecurityKind::WpaPsk:
      config.keyLength = 32;
      config.authType = kAuthOpenSystem;
      config.wpaPassphrase = secrets.wpaPassphrase;
      break;
    case SecurityKind::Wep64:
    case SecurityKind::Wep128:
      config.keyLength =
          choice.security == SecurityKind::Wep64 ? kWepKeyLength64 : kWepKeyLength128;
      config.authType = choice.authType;
      config.defaultKeyIndex = choice.defaultKeyIndex;
      for (std::size_t i = 0; i < 4; ++i) SetWepKey(config.wepKeys[i], secrets.wepKeys[i]);
      break;
  }
}

void ApplyRegion(DeviceConfig& config, int regionCode) {
  config.regionText = std::to_string(regionCode);
}

void ApplyAddress(DeviceConfig& config, const AddressChoice& choice) {
  if (choice.address) config.ipAddress = *choice.address;
  if (choice.mask) config.subnetMask = *choice.mask;
  config.dhcpEnabled = choice.dhcp ? 1 : 0;
  if (choice.name) config.serverName = *choice.name;
}

DeviceConfig MaskedSecrets(const DeviceConfig& config) {
  DeviceConfig masked = config;
  for (auto& key : masked.wepKeys)
    if (!WepKeyText(key).empty()) SetWepKey(key, kMaskedSecret);
  if (!masked.wpaPassphrase.empty()) masked.wpaPassphrase = std::string(kMaskedSecret);
  return masked;
}

std::string RequestText(std::string_view request) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= request.size(); ++i) {
    if (i < request.size() && request[i] != '\r' && request[i] != '\n') continue;
    out += SanitizeForTerminal(request.substr(start, i - start));
    if (i < request.size()) out += request[i] == '\r' ? "\\r" : "\\n";
    start = i + 1;
  }
  return out;
}

std::string OneLineMessage(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace cli
