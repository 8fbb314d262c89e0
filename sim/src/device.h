// One simulated print server: its settings and the commands that read and
// change them. No sockets and no locks; the Simulator serialises all calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qvrsim/qvrsim.h"

namespace qvrsim {

using Clock = std::chrono::steady_clock;

// The four-digit command of a request ("9100" for "9100:\r\n"), or an empty
// text when the payload does not begin with four digits and a colon.
std::string CommandOf(const std::string& payload);

// A value made fit for a log line: secrets masked, control bytes shown as
// '.', long values cut.
std::string LogValue(const std::string& key, const std::string& value);

// Why a "9204:" request cannot be taken ("" when it can), by the rules given
// with kRefusedStatus in qvrsim.h; `known` holds the device's keys. The reason
// names the line and key but never a value.
std::string WriteRefusal(const std::string& payload, const Settings& known);

// Four decimal numbers 0 to 255 of one to three digits, separated by dots.
bool IsDottedAddress(const std::string& text);

// The site survey text of a list of networks: records ended by a vertical
// tab, six fields separated by form feeds.
std::string SurveyText(const std::vector<SurveyNetwork>& networks);

class DeviceState {
 public:
  DeviceState(DeviceSetup setup, Clock::time_point now);

  struct Answer {
    std::string text;         // reply payload
    std::string note;         // what happened, safe for the log
    std::uint8_t status = 0;  // status byte of the reply header
  };

  // Handles one request (not discovery). `scale` multiplies the setup's times.
  Answer handle(const std::string& command, const std::string& payload, Clock::time_point now,
                double scale);

  // Takes in timed results (survey finished, DHCP answered) that are due.
  void advance(Clock::time_point now);

  bool linkUp(Clock::time_point now) const;

  DeviceSetup& setup() { return setup_; }
  const DeviceSetup& setup() const { return setup_; }
  const Settings& pending() const { return pending_; }
  std::string name() const;
  std::string setting(const std::string& key) const;

  // Remaining replies the faults apply to (-1: no limit); reset by setFaults.
  int faultsLeft = -1;

 private:
  std::string readSettings() const;
  Answer write(const std::string& payload);
  Answer apply(Clock::time_point now, double scale);
  std::string statusReport() const;
  std::string printerAnswer(const std::string& payload) const;
  bool settingsMatchNetwork() const;

  DeviceSetup setup_;
  Settings pending_;
  Clock::time_point linkReadyAt_;
  std::optional<Clock::time_point> surveyDoneAt_;
  std::optional<Clock::time_point> dhcpDoneAt_;
};

}  // namespace qvrsim
