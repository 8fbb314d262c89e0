#include "printing/print_server_lookup.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "device/device_commands.h"
#include "device/svpjlut.h"
#include "psi/psi.h"

namespace printing {
namespace {

constexpr int kUsbPorts = 2;
// A request carries the first eight bytes of the identifier, so those alone
// name a print server.
constexpr std::size_t kAddressBytes = 8;
// How often a stop is repeated to the protocol library while the guarded
// call has not returned.
constexpr std::chrono::milliseconds kStopRepeat{50};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Text of a 20-byte field of the protocol library: up to its first zero byte.
std::string FieldText(const char* field) { return std::string(field, strnlen(field, kPsiTextSize)); }

// The identifiers typed by a user may be in either case; the print server's
// are hex digits behind "GP".
bool NamesServer(std::string_view heard, std::string_view wanted) {
  if (EqualsIgnoringCase(heard, wanted)) return true;
  return wanted.size() == kAddressBytes && heard.size() >= kAddressBytes &&
         EqualsIgnoringCase(heard.substr(0, kAddressBytes), wanted);
}

// Ends the protocol library's discovery or exchange once `stop` is requested.
// PSIStopPending reaches only operations already under way, so it is repeated
// until the guarded call returns: a stop that comes just before the library
// starts its operation is not lost. Nothing runs when the token can never be
// stopped.
class LibraryStopper {
 public:
  explicit LibraryStopper(std::stop_token stop) {
    if (!stop.stop_possible()) return;
    watcher_ = std::jthread([this, stop](std::stop_token done) { Watch(stop, done); });
  }
  ~LibraryStopper() {
    if (!watcher_.joinable()) return;
    watcher_.request_stop();
    watcher_.join();
  }
  LibraryStopper(const LibraryStopper&) = delete;
  LibraryStopper& operator=(const LibraryStopper&) = delete;

 private:
  void Watch(const std::stop_token& stop, const std::stop_token& done) {
    // Registered before the lock is taken: a stop already requested runs the
    // callback here, at once.
    std::stop_callback onStop(stop, [this] {
      std::lock_guard lock(mutex_);
      wake_.notify_all();
    });
    std::unique_lock lock(mutex_);
    if (!wake_.wait(lock, done, [&stop] { return stop.stop_requested(); })) return;
    while (!done.stop_requested()) {
      PSIStopPending();
      wake_.wait_for(lock, done, kStopRepeat, [] { return false; });
    }
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread watcher_;  // last: ends before the members it uses
};

// The probe's result codes that speak of one port only; any other failure is
// the exchange with the print server itself, which the next port would meet
// as well.
bool IsPortResult(int result) {
  return result == COMMAND_OK || result == kProbeStatus1 || result == kProbeStatus2 ||
         result == kProbeStatus3;
}

// Fills one port from the probe's answer, as the wizard reads it
// (PrinterQuery::GetPrinterModel) and with the device ID beside it.
void ReadAnswer(PrinterOnPort& printer, bool bidirectional, const std::string& answer) {
  if (!bidirectional) return;  // nobody there, or a printer that cannot say
  printer.deviceId = ParseDeviceId(answer);
  std::string name;
  if (ModelNameFromAnswer(answer, name) != COMMAND_OK) {
    // Not the print server's own form: a device ID in the short form still
    // names the model.
    if (printer.deviceId.model.empty()) {
      printer.present = true;
      printer.result = COMMAND_FAILED;
      return;
    }
    name = printer.deviceId.model;
  }
  // "(null)" is how the print server says the port is empty.
  if (EqualsIgnoringCase(Trim(name), "(null)")) {
    printer.deviceId = {};
    return;
  }
  printer.present = true;
  printer.model = name.empty() ? std::string(kUnknownPrinterModel) : name;
}

}  // namespace

bool FindPrintServers(std::vector<PrintServer>& found, const std::string& wanted,
                      std::stop_token stop) {
  found.clear();
  try {
    if (stop.stop_requested()) return false;
    std::uint32_t local[kPsiMaxLocalAddresses];
    int localCount = 0;
    PSIGetLocalAddresses(local, &localCount);
    if (localCount <= 0) return false;  // no interface to search from

    const std::string_view sought = Trim(wanted);
    bool ok = false;
    {
      LibraryStopper stopper(stop);
      if (sought.empty()) {
        std::vector<std::string> ids, names, addresses, models;
        ok = ListPrintServers(ids, names, addresses, models);
        for (std::size_t i = 0; i < ids.size(); ++i) {
          found.push_back({ids[i], i < names.size() ? names[i] : std::string(),
                           i < addresses.size() ? addresses[i] : std::string()});
        }
      } else {
        constexpr std::size_t kArrayBytes = std::size_t{kPsiMaxDevices} * kPsiTextSize;
        std::vector<char> ids(kArrayBytes), names(kArrayBytes), addresses(kArrayBytes),
            localAddresses(kArrayBytes);
        int count = 0;
        const auto isIt = [sought](const DeviceEntry& heard) {
          return NamesServer(FieldText(heard.deviceId), sought);
        };
        PSIFindDevicesUntil(isIt, ids.data(), names.data(), addresses.data(),
                            localAddresses.data(), &count);
        for (int i = 0; i < std::clamp(count, 0, kPsiMaxDevices); ++i) {
          const std::size_t at = static_cast<std::size_t>(i) * kPsiTextSize;
          found.push_back({FieldText(ids.data() + at), FieldText(names.data() + at),
                           FieldText(addresses.data() + at)});
        }
        ok = true;
      }
    }
    // A search cut short keeps what it heard but did not run its course.
    return ok && !stop.stop_requested();
  } catch (...) {
    return false;
  }
}

std::vector<PrinterOnPort> ReadPrinters(const PrintServer& server, std::stop_token stop) {
  std::vector<PrinterOnPort> printers;
  try {
    for (int port = 1; port <= kUsbPorts; ++port) {
      PrinterOnPort printer;
      printer.usbPort = port;
      printers.push_back(printer);
    }
    const auto failFrom = [&printers](std::size_t first, int result) {
      for (std::size_t i = first; i < printers.size(); ++i) printers[i].result = result;
    };
    if (stop.stop_requested()) {
      failFrom(0, COMMAND_FAILED);
      return printers;
    }

    // The program's own PrinterQuery may still need the library afterwards.
    PrinterQuery query(false);
    LibraryStopper stopper(stop);
    std::string report;
    if (const int result = query.QueryStatusText(server.deviceId, report); result != COMMAND_OK) {
      failFrom(0, result);
      return printers;
    }
    // The report's line ends stay out of what the port tool shows.
    for (PrinterOnPort& printer : printers) {
      printer.status = std::string(Trim(ParsePrinterStatus(printer.usbPort, report)));
    }
    for (std::size_t i = 0; i < printers.size(); ++i) {
      PrinterOnPort& printer = printers[i];
      if (stop.stop_requested()) {
        failFrom(i, COMMAND_FAILED);
        break;
      }
      bool bidirectional = false;
      std::string answer;
      const int result = query.QueryBidirectional(server.deviceId, printer.usbPort, bidirectional,
                                                  answer);
      if (!IsPortResult(result)) {
        failFrom(i, result);
        break;
      }
      printer.result = result;
      if (result == COMMAND_OK) ReadAnswer(printer, bidirectional, answer);
    }
    // A stop during the last exchange makes it fail; say so rather than
    // leave it looking like an empty port.
    if (stop.stop_requested()) {
      for (PrinterOnPort& printer : printers) {
        if (printer.result == COMMAND_OK && !printer.present) printer.result = COMMAND_FAILED;
      }
    }
  } catch (...) {
    for (PrinterOnPort& printer : printers) {
      if (printer.result == COMMAND_OK) printer.result = COMMAND_EXCEPTION;
    }
  }
  return printers;
}

std::string PrintServerFromEnvironment() {
  const char* text = std::getenv(kPrintServerVariable);
  if (text == nullptr) return {};
  const std::string_view value = Trim(text);
  // An identifier is "GP" and hex digits; a value with anything unprintable
  // in it names no print server.
  if (std::any_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u >= 0x7F;
      })) {
    return {};
  }
  return std::string(value);
}

}  // namespace printing
