// What skyvale-cli makes of a print server's bytes before they reach a
// terminal or a JSON reader: the settings table (`show`), the survey list
// sorted by signal (`survey`), the server list (`discover`, and the lookup
// of the server named on the command line), the printer ports (`printers`)
// and the terminal escaping they all pass through.
//
// Input: one byte that picks the view (its value modulo 8: 0 escaping, 1 the
// settings, 2-3 the survey, 4-5 the servers, 6-7 the printers; for the
// settings bit 7 shows the secrets; for the settings and the survey bit 6
// picks JSON over the table), then that view's bytes: for the
// server list, datagrams (each a two-byte little-endian length and its bytes)
// of which the last is the name asked for; for the others, the reply text.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "cli/views.h"
#include "device/device_config.h"
#include "device/survey.h"
#include "device/svpjlut.h"
#include "fuzz_input.h"
#include "psi/framing.h"

namespace {

// Length of the well-formed UTF-8 sequence at text[i] (RFC 3629), 0 if none.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = at(i);
  if (b < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b == 0xE0) n = 3, lo = 0xA0;
  else if (b == 0xED) n = 3, hi = 0x9F;
  else if (b >= 0xE1 && b <= 0xEF) n = 3;
  else if (b == 0xF0) n = 4, lo = 0x90;
  else if (b == 0xF4) n = 4, hi = 0x8F;
  else if (b >= 0xF1 && b <= 0xF3) n = 4;
  else return 0;
  if (i + n > text.size() || at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return n;
}

// Valid UTF-8 without C0, DEL or C1 control characters, except line feeds
// where `lineFeeds` allows them.
void CheckTerminalSafe(std::string_view text, bool lineFeeds) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text, i);
    fuzz::Check(n != 0, "terminal text is valid UTF-8");
    const auto b = static_cast<unsigned char>(text[i]);
    if (n == 1) {
      fuzz::Check((b >= 0x20 && b != 0x7F) || (lineFeeds && b == '\n'), "no control byte");
    } else if (n == 2) {
      fuzz::Check(!(b == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F), "no C1 control");
    }
    i += n;
  }
}

void CheckTable(const std::vector<std::string>& headers,
                const std::vector<std::vector<std::string>>& rows) {
  const std::string table = cli::FormatTable(headers, rows);
  CheckTerminalSafe(table, true);
  fuzz::Check(static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')) ==
                  rows.size() + 1,
              "one line per row and the header line");
}

// DumpJson never throws, whatever bytes the texts hold: its output is valid
// UTF-8 (the texts are carried whole, so DEL and C1 characters may stand in
// it) with every C0 control escaped.
void CheckJson(const cli::Json& value) {
  const std::string text = cli::DumpJson(value);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text, i);
    fuzz::Check(n != 0, "JSON output is valid UTF-8");
    const auto b = static_cast<unsigned char>(text[i]);
    fuzz::Check(n > 1 || b >= 0x20 || b == '\n', "C0 controls are escaped in JSON");
    i += n;
  }
  fuzz::Check(text.size() >= 2 && text[text.size() - 1] == '\n', "JSON output ends its line");
}

// The settings view is by far the dearest (24 rows), so one input makes
// either the table or the JSON.
void Settings(std::string_view reply, bool showSecrets, bool json) {
  DeviceConfig config;
  if (ParseDeviceConfig(reply.data(), static_cast<int>(reply.size()), &config) == -2) return;
  const auto items = cli::DescribeSettings(config, showSecrets);
  for (std::size_t i = 1; i < items.size(); ++i) {
    fuzz::Check(items[i - 1].key < items[i].key, "settings ordered by key, each once");
  }
  std::vector<std::vector<std::string>> rows;
  cli::Json settings = cli::Json::object();
  for (const auto& item : items) {
    if (!showSecrets && (item.key == "7019" || (item.key >= "7006" && item.key <= "7009"))) {
      fuzz::Check(item.text.empty() || item.text == cli::kMaskedSecret, "secrets stay masked");
    }
    if (json) settings[item.field] = cli::Json{{"key", item.key}, {"value", item.value}};
    else rows.push_back({item.key, item.label, item.text});
  }
  if (json) CheckJson(settings);
  else CheckTable({"Key", "Setting", "Value"}, rows);
}

void Survey(std::string_view text, bool json) {
  const auto parsed = ParseSurveyList(text);
  const auto sorted = cli::SortBySignal(parsed);
  fuzz::Check(sorted.size() == parsed.size(), "sorting keeps every network");
  std::vector<std::vector<std::string>> rows;
  cli::Json list = cli::Json::array();
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const auto signal = cli::SignalPercent(sorted[i].signal);
    if (i > 0) {
      const auto previous = cli::SignalPercent(sorted[i - 1].signal);
      fuzz::Check(!signal || (previous && *previous >= *signal), "strongest first, unreadable last");
    }
    if (signal) fuzz::Check(*signal >= 0, "a signal is never negative");
    if (json) list.push_back(cli::SurveyJson(sorted[i]));
    else rows.push_back(cli::SurveyRow(sorted[i]));
  }
  if (json) CheckJson(list);
  else CheckTable(cli::SurveyHeaders(), rows);
}

void Servers(fuzz::Input& input) {
  auto datagrams = fuzz::SplitDatagrams(input);
  const std::string query(datagrams.empty() ? std::string_view() : fuzz::AsText(datagrams.back()));
  std::vector<cli::ServerInfo> servers;
  for (const fuzz::Bytes datagram : datagrams) {
    const auto reply = psi::DecodeDiscoveryReply(datagram);
    if (!reply) continue;
    // As ListPrintServers hands them on: each field up to its first zero byte.
    const auto text = [](const std::array<char, kPsiTextSize>& f) {
      return std::string(f.data(), strnlen(f.data(), f.size()));
    };
    servers.push_back({text(reply->deviceId), text(reply->deviceName), "192.0.2.1"});
  }
  std::vector<std::vector<std::string>> rows;
  cli::Json list = cli::Json::array();
  for (const auto& server : servers) {
    rows.push_back(cli::ServerRow(server));
    list.push_back(cli::ServerJson(server));
  }
  CheckTable(cli::ServerHeaders(), rows);
  CheckJson(list);

  const auto resolution = cli::ResolveServer(servers, query);
  for (const std::size_t index : resolution.matches) {
    fuzz::Check(index < servers.size(), "matches index the list");
  }
  fuzz::Check((resolution.outcome == cli::Resolution::kFound) == (resolution.matches.size() == 1) &&
                  (resolution.outcome == cli::Resolution::kAmbiguous) ==
                      (resolution.matches.size() > 1),
              "found means one match, ambiguous several");
}

void Printers(std::string_view report) {
  std::vector<std::vector<std::string>> rows;
  cli::Json list = cli::Json::array();
  for (const int port : {1, 2}) {
    cli::PortReport r;
    r.port = port;
    r.status = ParsePrinterStatus(port, report);
    std::string name;
    if (ModelNameFromAnswer(report, name) == 0) r.model = cli::ReportedModel(name);
    else r.error = "no answer with a model";
    rows.push_back(cli::PortRow(r));
    list.push_back(cli::PortJson(r));
  }
  CheckTable(cli::PortHeaders(), rows);
  CheckJson(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input({data, size});
  const std::uint8_t view = input.TakeByte();
  const std::string_view text = fuzz::AsText(input.Rest());
  switch (view % 8) {
    case 0: {
      const std::string safe = cli::SanitizeForTerminal(text);
      CheckTerminalSafe(safe, false);
      fuzz::Check(cli::DisplayWidth(safe) <= safe.size(), "width never above the byte count");
      break;
    }
    case 1: Settings(text, (view & 0x80) != 0, (view & 0x40) != 0); break;
    case 2:
    case 3: Survey(text, (view & 0x40) != 0); break;
    case 4:
    case 5: Servers(input); break;
    default: Printers(text.substr(0, text.find('\0'))); break;
  }
  return 0;
}
