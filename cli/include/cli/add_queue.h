// `skyvale-cli add-queue`: sets this PC up to print through a print server, as
// the port tool does, in one go: the printer on one of its USB ports, the way
// in that answers (AppSocket, LPD, IPP), the driver CUPS offers for that
// printer, and a CUPS queue made from them, optionally the default and tried
// with a test page.
#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace cli {

struct Context;

// The flags of add-queue, as given (checked by RunAddQueue).
struct AddQueueFlags {
  std::optional<int> usbPort;        // --port 1|2; default: the first port with a printer
  std::optional<std::string> uri;    // --uri: the device URI instead of the probe's
  std::optional<std::string> driver; // --driver: a driver name as `lpinfo -m` lists it
  std::optional<std::string> name;   // --name: the queue's name
  bool makeDefault = false;          // --default
  bool replace = false;              // --replace
  bool testPage = false;             // --test-page
  bool dryRun = false;               // --dry-run
};

// Adds the add-queue command with its options to `app`; its SERVER goes to
// `server`. --port after the command is the printer's USB port: the UDP port
// of the search is then given before the command or in SKYVALE_PSI_PORT.
CLI::App* AddAddQueueCommand(CLI::App& app, AddQueueFlags& flags, std::string& server);

// Runs add-queue once the protocol library has started (cli/exit_codes.h).
// The queue name, device URI and SKYVALE_PRINT_PORTS are checked before
// anything is sent; CUPS is not changed before everything a queue needs is
// known, and never with --dry-run.
int RunAddQueue(Context& ctx, const AddQueueFlags& flags);

}  // namespace cli
