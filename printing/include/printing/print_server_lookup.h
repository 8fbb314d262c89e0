// Finding the print servers and what is plugged into their USB ports, through
// the protocol library, for the port tool and `skyvale-cli add-queue`.
// Discovery and exchanges share the protocol library's device table: run one
// at a time (the callers run them on one worker).
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "printing/device_id.h"

namespace printing {

struct PrintServer {
  std::string deviceId;  // "GP..."
  std::string name;      // "PS-1A2B3C"
  std::string address;   // where it answered from: where its print ports are
};

// Searches the LAN. With `wanted` non-empty the search ends as soon as the
// print server with that identifier (full or its first eight bytes) answers.
// False when the search itself failed (no socket, no address); an empty list
// is a search nobody answered.
bool FindPrintServers(std::vector<PrintServer>& found, const std::string& wanted = {},
                      std::stop_token stop = {});

struct PrinterOnPort {
  int usbPort = 1;
  bool present = false;      // a printer answered the probe
  std::string model;         // as the wizard shows it; empty when none
  std::string status;        // "Ready", "Paper Out", "No Printer", ...
  DeviceId deviceId;         // from the probe's answer
  int result = 0;            // the query's CommandResult; 0 when it worked
};

// Model, status and device ID of the printers on ports 1 and 2 of a print
// server that the last search found (the queries of the wizard's printer
// pages: "9020:" once, then the bidirectional probe per port).
std::vector<PrinterOnPort> ReadPrinters(const PrintServer& server, std::stop_token stop = {});

// The print server the wizard just configured, handed to the port tool it
// starts in SKYVALE_PRINT_SERVER (its identifier); empty when unset.
std::string PrintServerFromEnvironment();
inline constexpr const char* kPrintServerVariable = "SKYVALE_PRINT_SERVER";

}  // namespace printing
