// Exit codes of skyvale-cli. Scripts branch on them, so they never change
// meaning; new ones are only ever added at the end.
#pragma once

namespace cli {

enum ExitCode : int {
  kExitOk = 0,
  // Something went wrong inside this program (the protocol library would not
  // start, an unexpected exception, a bad argument handed to a command).
  kExitFailure = 1,
  // The command line or a SKYVALE_* environment variable is wrong.
  kExitUsage = 2,
  // No print server by that identifier, MAC address, IP address or name
  // answered the search.
  kExitNotFound = 3,
  // The print server was found but did not answer a request in time, or
  // answered with an error status.
  kExitNoAnswer = 4,
  // The print server answered, but its reply cannot be understood.
  kExitBadReply = 5,
  // The name or address given matches several print servers.
  kExitAmbiguous = 6,
  // The passphrase is missing, empty or longer than 32 bytes.
  kExitBadInput = 7,
  // A printer port reported an error for its printer.
  kExitPrinterError = 8,
  // A WEP key was refused (empty default key, not hexadecimal, wrong length).
  kExitBadKey = 9,
  // The WPA-PSK passphrase was refused (not 8 to 63 bytes).
  kExitBadWpaPassphrase = 10,
  // The address or the subnet mask was refused.
  kExitBadAddress = 11,
  // The address lies outside the networks of this PC; nothing was written.
  kExitOtherNetwork = 12,
  // Another host answers at the address; nothing was written.
  kExitAddressInUse = 13,
  // The wireless settings were written, but the print server never reported
  // a wireless link.
  kExitNoLink = 14,
  // The print server joined the wireless network but obtained no address.
  kExitNoAddress = 15,
  // The config file cannot be read or holds a value that cannot be used.
  kExitBadConfig = 16,
  // add-queue: the queue name or device URI given was refused; nothing was
  // asked of the print server or of CUPS.
  kExitBadQueueValue = 17,
  // add-queue: no printer answers on the USB port (or on either port).
  kExitNoPrinterOnPort = 18,
  // add-queue: none of the print server's print ports (IPP, AppSocket, LPD)
  // answered, and no device URI was given.
  kExitNoPrintPort = 19,
  // add-queue: no driver fits the printer, and none was given.
  kExitNoDriver = 20,
  // add-queue: a queue of that name exists and was not to be replaced.
  kExitQueueExists = 21,
  // add-queue: CUPS does not answer at its address.
  kExitCupsNotRunning = 22,
  // add-queue: CUPS wanted a password that was not given or was refused.
  kExitCupsNotAuthorized = 23,
  // add-queue: CUPS answered a request with an error.
  kExitCupsRefused = 24,
  // add-queue: the queue was made, but its test page was aborted or canceled,
  // or the printer reported an error.
  kExitTestPageFailed = 25,
};

// The last exit code there is.
inline constexpr ExitCode kLastExitCode = kExitTestPageFailed;

// One short line that says what an exit code means (for --help).
const char* ExitCodeMeaning(ExitCode code);

}  // namespace cli
