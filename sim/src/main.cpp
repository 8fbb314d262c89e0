// qvr4210-sim: runs simulated QVR4210 print servers until SIGINT or SIGTERM.
//
// Devices come from --demo, --config FILE and/or one device described by
// flags (--device-id ...); with none of these the demo devices are used.
// One line per request and per print job goes to stderr; secrets are masked
// there.
#include <arpa/inet.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "qvrsim/config.h"
#include "qvrsim/qvrsim.h"

namespace {

bool SplitNetwork(const std::string& text, qvrsim::SurveyNetwork* n) {
  // ssid,mac,channel,security,signal[,key]
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  if (text.size() > 0 && text.back() == ',') parts.emplace_back();
  if (parts.size() < 5 || parts.size() > 6) return false;
  n->ssid = parts[0];
  n->mac = parts[1];
  n->channel = parts[2];
  n->security = parts[3];
  n->signal = parts[4];
  n->key = parts.size() == 6 ? parts[5] : "";
  return true;
}

std::string Now() {
  const auto t = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"qvr4210-sim: a test print server that answers the QVR4210 protocol over UDP"};
  app.set_version_flag("--version", "qvr4210-sim " SKYVALE_VERSION);

  std::string bind = "127.0.0.1";
  int port = qvrsim::kDevicePort;
  bool demo = false;
  std::string configFile;
  double timingScale = 1.0;
  bool quiet = false;
  app.add_option("--bind", bind, "IPv4 address to listen on (0.0.0.0 for every interface)")
      ->capture_default_str();
  app.add_option("--port", port, "UDP port to listen on (0 picks a free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_flag("--demo", demo,
               "add the built-in demo print servers GP1A2B3C, GP00FFEE and GP5A6B7C01");
  app.add_option("--config", configFile, "JSON file describing the print servers")
      ->check(CLI::ExistingFile);
  app.add_option("--timing-scale", timingScale,
                 "multiplies the simulated times (survey, join, DHCP, delays)")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_flag("--quiet", quiet, "do not log each request");

  // One device described on the command line.
  std::string deviceId;
  std::string name;
  std::vector<std::string> sets;
  std::vector<std::string> networks;
  std::string printer1;
  std::string printer2;
  bool noDhcpServer = false;
  std::string dhcpAddress;
  int dhcpDelayMs = -1;
  int joinMs = -1;
  int surveyMs = -1;
  auto* dev = app.add_option_group("device", "one print server described by flags");
  dev->add_option("--device-id", deviceId, "identifier: GP and 6 to 18 hex digits");
  dev->add_option("--name", name, "its name (setting 0001)");
  dev->add_option("--set", sets, "a setting KEY=VALUE (repeatable)");
  dev->add_option("--network", networks,
                  "a network it sees: ssid,mac,channel,security(0|1|2),signal[,key] (repeatable)");
  dev->add_option("--printer1", printer1, "model of the printer on port 1");
  dev->add_option("--printer2", printer2, "model of the printer on port 2");
  dev->add_flag("--no-dhcp-server", noDhcpServer, "no DHCP server answers its address requests");
  dev->add_option("--dhcp-address", dhcpAddress, "address the DHCP server offers");
  dev->add_option("--dhcp-delay-ms", dhcpDelayMs, "time until the DHCP answer")
      ->check(CLI::NonNegativeNumber);
  dev->add_option("--join-ms", joinMs, "time to join a network after 9201")
      ->check(CLI::NonNegativeNumber);
  dev->add_option("--survey-ms", surveyMs, "time a site survey takes")
      ->check(CLI::NonNegativeNumber);

  // Faults, applied to every device.
  qvrsim::Faults faults;
  bool faultsGiven = false;
  int status = 0;
  int delayMs = 0;
  std::size_t oversize = 0;
  std::vector<std::string> faultCommands;
  std::string discoveryFault = "none";
  auto* f = app.add_option_group("faults", "misbehaviour of every device");
  f->add_flag("--fault-silent", faults.silent, "never answer requests (discovery still answered)");
  f->add_option("--fault-status", status, "status byte of replies")->check(CLI::Range(0, 255));
  f->add_option("--fault-lose", faults.loseDatagram, "leave out reply datagram N (1-based)")
      ->check(CLI::Range(0, 256));
  f->add_option("--fault-duplicate", faults.duplicateDatagram, "send reply datagram N twice")
      ->check(CLI::Range(0, 256));
  f->add_option("--fault-delay-ms", delayMs, "wait before answering")
      ->check(CLI::NonNegativeNumber);
  f->add_option("--fault-oversize", oversize, "pad replies to this many bytes")
      ->check(CLI::Range(0, 65535));
  f->add_option("--fault-commands", faultCommands,
                "commands the faults apply to, e.g. 9100 (default: all but 9007)");
  f->add_option("--fault-replies", faults.faultyReplies,
                "number of replies the faults apply to (-1: all)");
  f->add_flag("--silent-discovery", faults.silentDiscovery, "do not answer discovery");
  f->add_option("--discovery-answers", faults.discoveryAnswers, "replies per discovery request")
      ->check(CLI::Range(0, 16));
  f->add_option("--discovery-fault", discoveryFault, "none, wrong-prefix or truncated")
      ->check(CLI::IsMember({"none", "wrong-prefix", "truncated"}));
  // The device's own network and settings fail: the wizard's error paths.
  std::string takenAddress;
  f->add_flag("--fault-link-never-up", faults.linkNeverUp,
              "the wireless link never comes up (9202 says \"not connected\")");
  f->add_flag("--fault-no-dhcp-server", faults.noDhcpServer,
              "no DHCP server answers address requests (4021 becomes Disable)");
  f->add_flag("--fault-address-taken", faults.addressTaken,
              "the DHCP server offers an address another host answers at (127.0.0.1)");
  f->add_option("--fault-taken-address", takenAddress,
                "like --fault-address-taken, offering this address")
      ->check(CLI::ValidIPV4);
  f->add_flag("--fault-refuse-writes", faults.refuseWrites,
              "refuse every 9204 write (status 1, nothing kept)");

  // The print side: on for the demo devices, as a config file says for its own.
  std::string printDir;
  bool noRaw = false;
  bool noLpd = false;
  int rawPortBase = qvrsim::kRawPortBase;
  int lpdPort = qvrsim::kLpdPort;
  std::vector<std::string> deviceAddresses;
  auto* print = app.add_option_group("print", "the print side of every device");
  print->add_option("--print-dir", printDir,
                    "save each completed print job in this folder (made when missing)");
  print->add_flag("--no-raw", noRaw, "no raw TCP (AppSocket) listeners");
  print->add_flag("--no-lpd", noLpd, "no LPD service");
  print->add_option("--raw-port-base", rawPortBase,
                    "raw TCP port of USB port 1, port 2 on the next (0: free ports)")
      ->check(CLI::Range(0, 65534))
      ->capture_default_str();
  print->add_option("--lpd-port", lpdPort, "LPD port (0: a free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  print->add_option("--device-address", deviceAddresses,
                    "ID=ADDR: the device answers and takes print jobs at its own address "
                    "(repeatable)");

  CLI11_PARSE(app, argc, argv);

  faults.status = static_cast<std::uint8_t>(status);
  faults.delay = std::chrono::milliseconds(delayMs);
  faults.oversizeReplyBytes = oversize;
  faults.commands.insert(faultCommands.begin(), faultCommands.end());
  if (!takenAddress.empty()) {
    faults.addressTaken = true;
    faults.takenAddress = takenAddress;
  }
  faults.discoveryFault = discoveryFault == "wrong-prefix" ? qvrsim::DiscoveryFault::WrongPrefix
                          : discoveryFault == "truncated"  ? qvrsim::DiscoveryFault::Truncated
                                                           : qvrsim::DiscoveryFault::None;
  for (const auto* opt : f->get_options()) faultsGiven = faultsGiven || opt->count() > 0;

  std::vector<qvrsim::DeviceSetup> devices;
  if (!configFile.empty()) {
    std::ifstream in(configFile);
    std::stringstream text;
    text << in.rdbuf();
    qvrsim::SimConfig config;
    std::string error;
    if (!qvrsim::ParseConfig(text.str(), &config, &error)) {
      std::cerr << "qvr4210-sim: " << configFile << ": " << error << "\n";
      return 2;
    }
    // Flags given explicitly win over the file.
    if (config.bind && app.count("--bind") == 0) bind = *config.bind;
    if (config.port && app.count("--port") == 0) port = *config.port;
    if (config.timingScale && app.count("--timing-scale") == 0) timingScale = *config.timingScale;
    devices = std::move(config.devices);
  }
  if (!deviceId.empty()) {
    if (!qvrsim::IsValidIdentifier(deviceId)) {
      std::cerr << "qvr4210-sim: --device-id must be GP and 6 to 18 hex digits\n";
      return 2;
    }
    auto d = qvrsim::DeviceSetup::make(deviceId,
                                       name.empty() ? "PS-" + deviceId.substr(2, 6) : name);
    for (const auto& s : sets) {
      const auto eq = s.find('=');
      if (eq != 4) {
        std::cerr << "qvr4210-sim: --set wants KEY=VALUE with a four-digit key\n";
        return 2;
      }
      d.settings[s.substr(0, 4)] = s.substr(5);
      if (s.compare(0, 4, "0001") == 0 && name.empty()) d.name = s.substr(5);
    }
    for (const auto& text : networks) {
      qvrsim::SurveyNetwork n;
      if (!SplitNetwork(text, &n)) {
        std::cerr << "qvr4210-sim: --network wants ssid,mac,channel,security,signal[,key]\n";
        return 2;
      }
      d.survey.push_back(n);
    }
    if (!printer1.empty()) d.printers[0] = {true, printer1, '0', "Ready"};
    if (!printer2.empty()) d.printers[1] = {true, printer2, '0', "Ready"};
    d.dhcp.serverAnswers = !noDhcpServer;
    if (!dhcpAddress.empty()) d.dhcp.offeredAddress = dhcpAddress;
    if (dhcpDelayMs >= 0) d.dhcp.delay = std::chrono::milliseconds(dhcpDelayMs);
    if (joinMs >= 0) d.joinTime = std::chrono::milliseconds(joinMs);
    if (surveyMs >= 0) d.surveyTime = std::chrono::milliseconds(surveyMs);
    devices.push_back(std::move(d));
  } else if (!sets.empty() || !networks.empty() || !printer1.empty() || !printer2.empty()) {
    std::cerr << "qvr4210-sim: device flags need --device-id\n";
    return 2;
  }
  const bool withDemo = demo || devices.empty();
  if (withDemo) {
    for (auto& d : qvrsim::DemoDevices()) {
      d.print.rawTcp = true;
      d.print.lpd = true;
      devices.push_back(std::move(d));
    }
  }
  for (auto& d : devices) {
    if (noRaw) d.print.rawTcp = false;
    if (noLpd) d.print.lpd = false;
    if (app.count("--raw-port-base") > 0)
      d.print.rawPortBase = static_cast<std::uint16_t>(rawPortBase);
    if (app.count("--lpd-port") > 0) d.print.lpdPort = static_cast<std::uint16_t>(lpdPort);
  }
  for (const auto& given : deviceAddresses) {
    const auto eq = given.find('=');
    const std::string id = given.substr(0, eq);
    const std::string address = eq == std::string::npos ? "" : given.substr(eq + 1);
    in_addr parsed{};
    const auto d = std::find_if(devices.begin(), devices.end(),
                                [&](const qvrsim::DeviceSetup& s) { return s.identifier == id; });
    if (d == devices.end() || inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
      std::cerr << "qvr4210-sim: --device-address wants ID=ADDR with the identifier of a device "
                   "and an IPv4 address\n";
      return 2;
    }
    d->ownAddress = address;
  }
  if (!printDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(printDir, ec);
    if (!std::filesystem::is_directory(printDir, ec)) {
      std::cerr << "qvr4210-sim: --print-dir " << printDir << " is not a folder\n";
      return 2;
    }
  }

  // SIGINT and SIGTERM are taken by sigwait below; block them before the
  // simulator's thread starts so that it inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  qvrsim::Simulator sim(bind, static_cast<std::uint16_t>(port));
  sim.setTimingScale(timingScale);
  sim.setPrintFolder(printDir);
  // On loopback each demo print server gets an address of its own, so that
  // clients tell them apart by address as on a real network. Elsewhere (a
  // namespace's 0.0.0.0) this is refused and they share the bind address.
  if (withDemo) sim.giveDevicesLoopbackAddresses();
  std::mutex logMutex;
  if (!quiet) {
    sim.setLogSink([&](const std::string& line) {
      std::lock_guard lock(logMutex);
      std::cerr << Now() << " qvr4210-sim: " << line << "\n";
    });
  }
  for (auto& d : devices) {
    if (faultsGiven) d.faults = faults;
    const std::string id = d.identifier;
    if (!sim.addDevice(std::move(d))) {
      std::cerr << "qvr4210-sim: device " << id
                << " is invalid or shares its first eight bytes with another\n";
      return 2;
    }
  }
  std::string error;
  if (!sim.start(&error)) {
    std::cerr << "qvr4210-sim: " << error << "\n";
    return 1;
  }
  // Scripts read the port from here when they asked for port 0, and each
  // device's address and print ports from the lines after it.
  std::cout << "qvr4210-sim listening on " << bind << ":" << sim.port() << " with";
  for (const auto& id : sim.deviceIds()) std::cout << " " << id;
  std::cout << "\n";
  for (const auto& id : sim.deviceIds()) {
    const auto at = sim.endpoints(id);
    std::cout << "qvr4210-sim device " << id << " at " << at->address;
    for (int p = 0; p < 2; ++p) {
      if (at->rawPorts[p] != 0) std::cout << " raw" << p + 1 << "=" << at->rawPorts[p];
    }
    if (at->lpdPort != 0) std::cout << " lpd=" << at->lpdPort;
    std::cout << "\n";
  }
  std::cout << std::flush;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  sim.stop();
  std::cerr << "qvr4210-sim: stopped\n";
  return 0;
}
