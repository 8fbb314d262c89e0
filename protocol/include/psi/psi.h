// The PSI library: talks to QVR4210 print servers over UDP broadcasts.
//
// A flat interface over module-level state. Call PSIInit once before anything
// else and PSICleanup at the end (a second PSICleanup does nothing). Discovery
// (PSIFindDevices) and exchanges (PSISendResp) must never run at the same time:
// the device table they share has no lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Results of PSISendResp and the exchange operations beneath it.
enum PsiResult : int {
  PSI_OK = 0,
  FAIL = -1,
  ERR_NETWORK = -5,          // never produced by the IP transport
  ERR_DEVICE_NOTFOUND = -20,
};

// Transport bits for PSIInit. Only TRANSPORT_IP is implemented.
inline constexpr int TRANSPORT_IPX = 1;
inline constexpr int TRANSPORT_IP = 2;
inline constexpr int TRANSPORT_NETBIOS = 4;

inline constexpr int kPsiTextSize = 20;        // every text field of DeviceEntry
inline constexpr int kPsiMaxDevices = 384;     // capacity of the device table
inline constexpr int kPsiReplyAreaSize = 20480;  // callers' reply area; never written past
inline constexpr int kPsiMaxLocalAddresses = 10;

// One discovered print server. Text fields that fill all 20 bytes carry no
// terminator; read at most 20 bytes of them.
struct DeviceEntry {
  char deviceId[kPsiTextSize];    // "GP..." from the discovery reply
  std::int32_t transport;         // TRANSPORT_IP
  char address[kPsiTextSize];     // the print server's IPv4 address, dotted
  char localAddress[kPsiTextSize];  // the local interface that heard it, dotted
  char deviceName[kPsiTextSize];
};

// Returns failure bits (0 when the IP transport is usable).
int PSIInit(int mode, int netbiosTimeout);
void PSICleanup();

// Copies the table entry whose deviceId matches (at most 20 bytes, up to the
// first NUL) into *out and returns 1; returns 0 and leaves *out alone otherwise.
int PSIGetDevice(const char* deviceId, DeviceEntry* out);

// Sends one request to a print server of the device table and collects its
// reply. `reply` must hold kPsiReplyAreaSize bytes; the library never writes
// beyond that, and a longer reply fails the attempt (FAIL in the end).
// *replyLength receives the reply's total length on PSI_OK.
int PSISendResp(const char* deviceId, const char* request, int requestLength,
                char* reply, int* replyLength);
int PSIExchange(const DeviceEntry& device, const char* request, int requestLength,
                char* reply, int* replyLength);
int PSIUdpExchange(const DeviceEntry& device, const char* request, int requestLength,
                   char* reply, int* replyLength);

// Local IPv4 addresses (network order) of the interfaces that are up, at most
// kPsiMaxLocalAddresses, or the configured list (PsiSettings::localAddresses).
// Loopback counts only when no other interface is up. A configured address
// that is not on this host is still listed; its worker fails to bind and the
// others carry on.
void PSIGetLocalAddresses(std::uint32_t* addresses, int* count);

// Discovers print servers and replaces the device table. Each output array
// holds kPsiMaxDevices slots of kPsiTextSize bytes, filled in table order.
// Always returns 0.
int PSIFindDevices(char* ids, char* names, char* addresses, char* localAddresses,
                   int* count);
// Tells PSIFindDevicesUntil whether a print server just heard is the one the
// caller looks for. Called on the discovery's threads, once for each print
// server as it is listed, never two calls at a time; it must not call into
// the library. An exception counts as false.
using PsiDeviceWanted = std::function<bool(const DeviceEntry& heard)>;

// PSIFindDevices that ends as soon as a print server for which `wanted` holds
// has answered, instead of listening until answers stop: for a caller that
// looks for one print server by something no other shares, such as its
// identifier. The device table and the four arrays then hold the print
// servers heard until that moment. Returns 1 when `wanted` held for one of
// them; otherwise 0, after a search that ran its full course and listed what
// PSIFindDevices would have.
int PSIFindDevicesUntil(const PsiDeviceWanted& wanted, char* ids, char* names, char* addresses,
                        char* localAddresses, int* count);

// Discovery proper: fills `results` (room for kPsiMaxDevices) and *count.
// Returns 1 when every worker ended with success, else 0.
int PSIUdpDiscover(DeviceEntry* results, int* count);

// Asks the discovery or exchanges running now to end at once, as failures
// (FAIL; a discovery keeps what it found so far and reports failure). Their
// threads end within about half a scaled second. Operations started after the
// call are not affected. Safe from any thread; used when the window that
// waits for the result goes away.
void PSIStopPending();

// Settings beyond the device's own protocol, for tests and the simulator.
// Each defaults to what the device expects. Programs read them from the
// environment (PSILoadSettingsFromEnvironment); tests set them directly.
struct PsiSettings {
  // Destination UDP port of requests and discovery (SKYVALE_PSI_PORT), and
  // the port that replies and discovery answers must come from: print
  // servers answer from it, so a datagram from any other port is dropped.
  std::uint16_t udpPort = 34444;
  // Destination address of requests and discovery (SKYVALE_PSI_BROADCAST).
  std::string broadcastAddress = "255.255.255.255";
  // Dotted local addresses to use instead of the interfaces that are up;
  // empty means "ask the system" (SKYVALE_PSI_LOCAL_ADDRESSES, comma separated).
  std::vector<std::string> localAddresses;
  // Multiplies every wait, pause and deadline of the library and of the layers
  // above it (SKYVALE_TIMING_SCALE). 1.0 is real time.
  double timingScale = 1.0;
};

void PSISetSettings(const PsiSettings& settings);
PsiSettings PSIGetSettings();
// Overrides the current settings with whichever SKYVALE_* variables are set.
// Returns false (and changes nothing) when one of them cannot be parsed.
bool PSILoadSettingsFromEnvironment();

// A duration of the protocol or the pages, multiplied by the timing scale.
std::chrono::milliseconds PSIScaled(std::chrono::milliseconds nominal);
