// qvr4210-sim: runs simulated QVR4210 print servers until SIGINT or SIGTERM.
//
// Devices come from --demo, --config FILE and/or one device described by
// flags (--device-id ...); with none of these the demo devices are used.
// One line per request goes to stderr; secrets are masked there.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <chrono>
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
  if (demo || devices.empty()) {
    for (auto& d : qvrsim::DemoDevices()) devices.push_back(std::move(d));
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
  // Scripts read the port from here when they asked for port 0.
  std::cout << "qvr4210-sim listening on " << bind << ":" << sim.port() << " with";
  for (const auto& id : sim.deviceIds()) std::cout << " " << id;
  std::cout << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  sim.stop();
  std::cerr << "qvr4210-sim: stopped\n";
  return 0;
}
