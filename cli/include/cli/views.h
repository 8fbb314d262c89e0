// What skyvale-cli shows, as plain data: print server rows, settings by name,
// the survey list in the wizard's form, printer ports. No socket in sight, so
// every rule here is tested on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "device/device_config.h"
#include "device/survey.h"

namespace cli {

// One print server of a discovery.
struct ServerInfo {
  std::string identifier;  // "GP" + six hexadecimal digits
  std::string name;
  std::string address;     // dotted IPv4 address
};

// The MAC address as the wizard shows it: "0A4D71" followed by the identifier
// from its third character on, upper case ("GP1a2b3c" gives "0A4D711A2B3C").
std::string MacFromIdentifier(std::string_view identifier);

// Table columns and rows of `discover`.
std::vector<std::string> ServerHeaders();
std::vector<std::string> ServerRow(const ServerInfo& server);
Json ServerJson(const ServerInfo& server);

// How a print server named on the command line was found among the servers
// of a discovery.
struct Resolution {
  enum Outcome { kFound, kNotFound, kAmbiguous } outcome = kNotFound;
  std::vector<std::size_t> matches;  // indexes into the server list
};

// True when `query` names `server` by its identifier (ignoring case) or by
// its MAC address as `discover` shows it (ignoring case and "-" or ":"
// separators). No other print server can answer to either: identifiers are
// the hardware address in hexadecimal, in whichever case, so a search for
// such a query may end as soon as this server has answered.
bool NamesByHardwareAddress(const ServerInfo& server, std::string_view query);

// Finds the print server that `query` names, trying in turn: the identifier
// (ignoring case), the MAC address as `discover` shows it (ignoring case and
// "-" or ":" separators), the IP address, the name exactly and the name
// ignoring case. The first kind of match that hits decides; more than one
// server hit by it is ambiguous.
Resolution ResolveServer(const std::vector<ServerInfo>& servers, std::string_view query);

// One setting of DeviceConfig as `show` presents it.
struct SettingItem {
  std::string key;    // "7000"
  std::string field;  // DeviceConfig member name, "ssid"
  std::string label;  // "Wireless network (SSID)"
  std::string text;   // value for the table, with its meaning where it has one
  Json value;         // value for JSON: number, boolean or text
};

// The text that stands for a secret that is not shown.
inline constexpr std::string_view kMaskedSecret = "***";

// Every setting of `config`, ordered by key. The WEP keys and the WPA
// passphrase read kMaskedSecret unless `showSecrets` (an empty secret stays
// empty: there is nothing to hide).
std::vector<SettingItem> DescribeSettings(const DeviceConfig& config, bool showSecrets);

// "WEP" for security code "1", "WPA-PSK" for "2", "None" for anything else.
std::string SecurityName(std::string_view securityCode);

// The signal strength as a number when the text is one (optional blanks around
// decimal digits); nullopt otherwise.
std::optional<int> SignalPercent(std::string_view signal);

// The survey ordered by signal strength, strongest first, compared as numbers
// (100 before 85 before 9). Entries without a readable signal go last; equal
// signals keep the print server's order.
std::vector<SurveyEntry> SortBySignal(std::vector<SurveyEntry> entries);

// Table columns and rows of `survey`: SSID, Mac Address (six pairs), Channel,
// Signal ("72%"), Security.
std::vector<std::string> SurveyHeaders();
std::vector<std::string> SurveyRow(const SurveyEntry& entry);
Json SurveyJson(const SurveyEntry& entry);

// One printer port as `printers` shows it.
struct PortReport {
  int port = 0;
  std::string model;   // empty when the printer does not answer bidirectionally
  std::string status;  // "PRINTER STATUS" of the port, line end removed
  std::string error;   // why the model query failed; empty when it did not
};

// The print server's text for a port whose printer gave no model name (an
// empty port answers the probe with "MODEL:(null)"). Not a model: `printers`
// shows no model for it, as for a printer that does not answer at all.
inline constexpr std::string_view kNoModelName = "(null)";

// The model to show for what GetPrinterModel gave: empty for kNoModelName,
// otherwise the model as it is.
std::string ReportedModel(std::string_view model);

std::vector<std::string> PortHeaders();
std::vector<std::string> PortRow(const PortReport& report);
Json PortJson(const PortReport& report);

}  // namespace cli
