// What the setting commands of skyvale-cli take (set-wireless, set-address,
// set-region, setup): the choices from flags or a config file, the secrets
// from standard input, a file or a prompt, and the checks they pass before
// anything is sent. The checks are the wizard's (setup/security_input.h,
// setup/address_work.h) and refuse with its message texts.
#pragma once

#include <array>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/output.h"
#include "device/device_config.h"

namespace cli {

enum class SecurityKind { None, Wep64, Wep128, WpaPsk };

// "none", "wep64", "wep128", "wpa-psk".
const char* SecurityKindName(SecurityKind kind);
std::optional<SecurityKind> SecurityKindFromName(std::string_view name);

// The wireless settings asked for.
struct WirelessChoice {
  std::string ssid;
  SecurityKind security = SecurityKind::None;
  int authType = kAuthOpenSystem;  // WEP only: 1 open system, 2 shared key
  int defaultKeyIndex = 0;         // WEP only: 0..3 for key 1..4
  bool generateKeys = false;       // WEP only: the secret is a passphrase to derive keys from
};

// The address settings asked for. Unset members keep what the print server has.
struct AddressChoice {
  std::optional<std::string> address;  // dotted, as the address control gives it
  std::optional<std::string> mask;
  std::optional<std::string> name;
  bool dhcp = false;  // true: the print server takes its address by DHCP (no checks)
};

// Everything asked for one print server.
struct ServerRequest {
  std::string server;                      // as SERVER on the command line
  std::optional<int> regionCode;           // unset: the print server's own stays
  std::optional<WirelessChoice> wireless;  // set-wireless, setup
  std::optional<AddressChoice> address;    // set-address, setup
  std::string secretFile;                  // empty: standard input or a prompt
};

// Secrets as they will be written: the four WEP keys and the WPA-PSK
// passphrase. Wiped when it goes.
struct Secrets {
  std::array<std::string, 4> wepKeys;
  std::string wpaPassphrase;
  Secrets() = default;
  Secrets(const Secrets&) = default;
  Secrets& operator=(const Secrets&) = default;
  ~Secrets();
};

// Why an input is refused before anything is sent: the exit code, and the
// text (the wizard's message where it has one) with the string table ID it
// comes from (0 for none).
struct Refusal {
  int code = 0;
  std::string text;
  int messageId = 0;
};

// The region named by `text`: a name of the region table, ignoring case, or
// one of its codes. nullopt for anything else; United States is not a
// fallback here, since a typo must not pick a region.
std::optional<int> RegionFromText(std::string_view text);

// Checks the choices that need no secret: SSID (1 to 32 bytes, no line end or
// zero byte), address and mask as the address page checks them, name (at most
// 15 bytes, as the page's field). `usageCode` is the exit code for a wrong
// value that has no wizard message (kExitUsage for flags, kExitBadConfig for
// a config file). Normalises the address and mask texts.
std::optional<Refusal> CheckChoices(ServerRequest& request, int usageCode);

// What the secret input must hold for `choice`: nothing for no security,
// one line (the passphrase) for WPA-PSK or generated WEP keys, up to four
// lines (keys 1 to 4) for typed WEP keys.
enum class SecretKind { None, WpaPassphrase, WepPassphrase, WepKeys };
SecretKind SecretKindFor(const WirelessChoice& choice);

// Reads the secret lines for `kind`: from `in` (a file or a pipe), or, when
// `terminalFd` is not -1, from the terminal after prompts on `prompts` with
// echo off. At most four lines for keys, one otherwise.
std::vector<std::string> ReadSecretLines(SecretKind kind, std::istream& in, int terminalFd,
                                         std::ostream& prompts);

// Turns the secret lines into the secrets for `choice`, with the wizard's
// checks: a WEP passphrase of 1 to 32 bytes (message 120) whose characters
// have Windows-1252 forms; the default WEP key (messages 115, 114 and the
// key length text) and every other key given (114 and the length text: a
// terminal has no field that keeps out a wrong digit or a longer key); a
// WPA-PSK passphrase of 8 to 63 bytes (message 116). Wipes `lines`.
std::optional<Refusal> MakeSecrets(const WirelessChoice& choice, std::vector<std::string>& lines,
                                   Secrets& secrets);

// `config`, as read from the print server, changed as the wizard's network
// and security pages change it for `choice`: another network than the one the
// print server is set to (other SSID or security) first loses its keys and
// passphrase; then the SSID, the security mode, the key length (0 open, 5 or
// 13 WEP, 32 WPA-PSK), the authentication (open system unless WEP with a
// shared key), the default key and the keys or passphrase.
void ApplyWireless(DeviceConfig& config, const WirelessChoice& choice, const Secrets& secrets);

// The region as the security page writes it.
void ApplyRegion(DeviceConfig& config, int regionCode);

// `config` changed as the address page's Next changes it: the address and
// mask given, DHCP off (on with `dhcp`), and the name when one is given.
void ApplyAddress(DeviceConfig& config, const AddressChoice& choice);

// The secrets of `config` (WEP keys, WPA-PSK passphrase) replaced by "***",
// for showing a request; one that is not set stays empty.
DeviceConfig MaskedSecrets(const DeviceConfig& config);

// A request as one line for a terminal: "\r" and "\n" written as such,
// other control bytes as \xNN.
std::string RequestText(std::string_view request);

// The texts of a wizard message on one line: its line breaks and runs of
// blanks become one blank.
std::string OneLineMessage(std::string_view text);

}  // namespace cli
