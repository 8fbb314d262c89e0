// How a print server takes print jobs for one of its USB ports: IPP on 631,
// AppSocket (raw TCP) on 9100 for port 1 and 9101 for port 2, LPD on 515 with
// one queue per port. Each is probed with a TCP connection of its own, all at
// once, each under a short timeout.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace printing {

enum class PrintProtocol { kIpp, kAppSocket, kLpd };

// The TCP ports probed. The defaults are the print server's; tests and the
// simulated print servers may use others (SKYVALE_PRINT_PORTS, below).
struct PrintPortNumbers {
  std::uint16_t ipp = 631;
  std::uint16_t appSocketBase = 9100;  // port 1; port N uses base + N - 1
  std::uint16_t lpd = 515;
};

// The numbers from SKYVALE_PRINT_PORTS ("ipp=631,socket=9100,lpd=515", any
// subset) over the defaults; the defaults when unset or malformed.
PrintPortNumbers PrintPortNumbersFromEnvironment();
// The same reading of one text: false (and `numbers` unchanged) when an item
// is not "ipp=N", "socket=N" or "lpd=N" with N from 1 to 65535 (the socket
// base at most 65534, so that port 2 has a number), or names a key twice.
bool ParsePrintPortNumbers(std::string_view text, PrintPortNumbers& numbers);

// The nominal timeout of each probe (multiplied by the timing scale).
inline constexpr std::chrono::milliseconds kProbeTimeout{1500};

// The LPD queue of a USB port on the print server: "lp1", "lp2".
std::string LpdQueueName(int usbPort);

// The device URI of each way in for `usbPort` (1 or 2) at `address`:
// "socket://A:9100", "lpd://A:515/lp1", "ipp://A:631/ipp/port1" (the port is
// left out where it is the protocol's default).
std::string DeviceUri(PrintProtocol protocol, const std::string& address, int usbPort,
                      const PrintPortNumbers& numbers = {});

struct ProbeAnswer {
  PrintProtocol protocol;
  std::string uri;
  bool answered = false;
  std::string detail;  // "connection refused", "no answer within 1.5 s", ...
};

// Probes the three ways in, in parallel, and gives one answer per protocol in
// the order IPP, AppSocket, LPD. Ends early (with answered false for those
// not yet answered) when `stop` is requested. Never throws.
std::vector<ProbeAnswer> ProbePrintPorts(const std::string& address, int usbPort,
                                         const PrintPortNumbers& numbers,
                                         std::chrono::milliseconds timeout,
                                         std::stop_token stop = {});

// A device URI typed by the user: scheme://host[:port][/path] with a scheme
// CUPS has a backend for here (socket, lpd, ipp, ipps, http, https). False
// with a reason otherwise. No control characters or blanks.
bool CheckDeviceUri(const std::string& uri, std::string* why);

}  // namespace printing
