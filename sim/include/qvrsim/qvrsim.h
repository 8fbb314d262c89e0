// qvrsim: a test print server that answers the QVR4210's UDP protocol.
//
// One Simulator owns one UDP socket and plays any number of print servers
// behind it. Requests addressed to "XXXXXXXX" (discovery) are answered by
// every device; any other request goes to the device whose identifier starts
// with request bytes 4 to 11 (identifiers are 8 to 20 bytes long, so the first
// eight bytes are the device's address). Replies go back to the request's
// source address and port, from the simulator's socket, or from the device's
// own socket when it has an address of its own (DeviceSetup::ownAddress).
//
// Each device can also take print jobs as a network print server does: raw
// TCP (AppSocket) per USB port and LPD (DeviceSetup::print). Jobs are saved
// in the print folder (Simulator::setPrintFolder) and listed by printedJobs().
//
// The device side is written here on its own: nothing in this library shares
// framing or decoding code with the protocol or device libraries, so a mistake
// on one side shows up as a failing test instead of being mirrored.
//
// Typical use in a GoogleTest:
//
//   qvrsim::Simulator sim;                       // 127.0.0.1, port picked
//   sim.setTimingScale(0.01);
//   sim.addDevice(qvrsim::DeviceSetup::make("GP1A2B3C", "Office"));
//   ASSERT_TRUE(sim.start());
//   settings.udpPort = sim.port();               // PsiSettings of the client
//   ...
//   EXPECT_EQ(sim.requestCount("GP1A2B3C", "9100"), 1);
//   EXPECT_EQ(sim.settings("GP1A2B3C")->at("7000"), "HomeNet");
//
// Every duration in a DeviceSetup is nominal: the simulator multiplies it by
// its timing scale (Simulator::setTimingScale), as the client libraries do
// with theirs, so a test sets both scales to the same small value.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvrsim {

// The device's UDP port.
inline constexpr std::uint16_t kDevicePort = 34444;
// The print side's TCP ports: raw data for USB port 1 (port 2 on the next
// one) and the LPD service.
inline constexpr std::uint16_t kRawPortBase = 9100;
inline constexpr std::uint16_t kLpdPort = 515;
// Request fragments carry at most this many payload bytes.
inline constexpr std::size_t kRequestFragmentPayload = 384;
inline constexpr std::size_t kRequestHeaderSize = 12;
inline constexpr std::size_t kReplyHeaderSize = 13;
// The largest reply datagram a client accepts (header included).
inline constexpr std::size_t kMaxReplyDatagram = 3072;
// The clients' reply area; a reply longer than this is a fault (Faults).
inline constexpr std::size_t kClientReplyArea = 20480;
// Discovery reply: identifier at 5 (20 bytes), name at 69 (20 bytes).
inline constexpr std::size_t kDiscoveryIdOffset = 5;
inline constexpr std::size_t kDiscoveryNameOffset = 69;
inline constexpr std::size_t kDiscoveryFieldSize = 20;
inline constexpr std::size_t kDiscoveryReplySize = 89;
// Identifiers: "GP" and hexadecimal digits, from 8 bytes up to the 20 of the
// discovery reply's field (which then holds no terminating zero byte). A
// request carries only the first kAddressSize bytes of the identifier.
inline constexpr std::size_t kMinIdentifierSize = 8;
inline constexpr std::size_t kMaxIdentifierSize = kDiscoveryFieldSize;
inline constexpr std::size_t kAddressSize = 8;

// What a device takes from "9204:": one or more lines "KKKK :value" (four
// digits, a blank, a colon, the value), each ended by a line feed, nothing
// after the last one. Keys must be settings of the device (7021 and 4021 are
// read-only: taken and ignored). A value may be empty and may hold any byte
// but a carriage return, line feed or zero byte, except that 7003 must be 0,
// 1 or 2; 7004 0, 5, 13 or 32; 7005 0 to 3; 7012 1 or 2; 7022 0 to 255 (plain
// decimal digits); 4000 and 4001 a dotted IPv4 address (four numbers 0 to
// 255 of one to three digits). Any other request is refused as a whole: the
// reply is "ERROR\r\n" with status byte kRefusedStatus, and the settings kept
// from earlier writes stay as they were. Clients take a non-zero status as a
// failed attempt.
inline constexpr std::uint8_t kRefusedStatus = 1;

// Settings map: four-digit key text -> value text exactly as the device
// reports it in a "9100:" reply ("Enable"/"Disable" for 4020 and 4021,
// decimal text for the integer settings).
using Settings = std::map<std::string, std::string>;

// One wireless network the device can see (its site survey list) and, for the
// simulated join, the secret it needs.
struct SurveyNetwork {
  std::string ssid;
  std::string mac;            // 12 hexadecimal digits, no separators
  std::string channel = "6";
  std::string extra = "0";    // the fourth survey field, carried along
  std::string security = "0"; // "0" none, "1" WEP, "2" WPA-PSK
  std::string signal = "80";  // percent, decimal
  // What joining needs: for "1" the WEP key as hex text (10 or 26 digits,
  // compared ignoring case, and the key length 7004 must fit it); for "2" the
  // WPA-PSK passphrase (compared exactly with 7019); ignored for "0".
  std::string key;
};

// One printer port of the device (P1 or P2).
struct PrinterPort {
  bool present = false;
  std::string model;  // reported after "MODEL:"; an absent printer reports "(null)"
  // First byte of the "9500:" reply: '0' answered (then "MODEL:<model>\r\n"
  // and more lines), '1'..'3' the port's error codes (then a short text).
  char statusDigit = '0';
  // The "PRINTER STATUS" text of this port's "STATE" block in "9020:"; when
  // empty, "Ready" for a present printer and "No Printer" for an empty port.
  // The line ends with "\r\n", as every line of that report does, so a client
  // that reads the status up to the line feed gets it with a trailing "\r".
  // The printer takes print jobs only while this is empty or "Ready" and
  // statusDigit is '0'; until then a job waits (see PrintSide).
  std::string statusText;
  // IEEE 1284 device-ID fields that the print server relays in its "9500:"
  // answer after the model, each on a line of its own when not empty:
  // "MANUFACTURER:HP", "COMMAND SET:PJL,PCL". (The initialisers let the
  // four-value brace forms {present, model, digit, text} stay warning-free.)
  std::string manufacturer{};
  std::string commandSet{};
};

// The print side of a device: where it takes print jobs, on the device's
// address (DeviceSetup::ownAddress, else the simulator's bind address).
//
// Raw TCP (AppSocket): a listener per USB port with a printer, at rawPortBase
// for port 1 and rawPortBase + 1 for port 2; everything a connection sends
// until it closes its side is one job. A port without a printer has no
// listener, so a connection is refused.
//
// LPD (a subset of RFC 1179): one service at lpdPort with the queues "lp1"
// and "lp2" for USB ports 1 and 2. It takes "receive job" (0x02) with its
// control-file (0x02) and data-file (0x03) subcommands, answers the queue
// state queries (0x03, 0x04) with a line of text and acknowledges "print
// waiting jobs" (0x01). A job for a port without a printer, for an unknown
// queue, and any other command get a negative acknowledgement. The job is
// complete when the sender closes the connection after a control file and at
// least one data file; its data are the data files in the order sent.
//
// A printer that is not ready (PrinterPort::statusText) holds its jobs as a
// print server does: the connection is accepted (for LPD, the receive-job
// line is read but not acknowledged) and nothing more is read, so the sender
// blocks once the TCP window is full, until the printer is ready again
// (Simulator::updateDevice). The same holds when it stops being ready in the
// middle of a job.
//
// A listener whose port cannot be bound (515 needs root; another program may
// have the port) is left out with one log line; the rest of the device goes
// on.
struct PrintSide {
  bool rawTcp = false;
  bool lpd = false;
  // 0: every listener gets a free port of the system's choosing (see
  // Simulator::endpoints).
  std::uint16_t rawPortBase = kRawPortBase;
  std::uint16_t lpdPort = kLpdPort;
};

// The simulated DHCP server the device asks on "9206:".
//
// An address request is decided when `delay` is over: if the wireless link is
// up at that moment (see DeviceSetup::joinTime) and the server answers, 4000
// and 4002 become the offered address and mask and 4021 "Enable"; otherwise
// (link down, so no server is reachable, or no server) 4000 stays as it is,
// which after new wireless settings with DHCP on is "0.0.0.0", and 4021
// becomes "Disable". A "9201:" with wireless settings abandons a request in
// progress. Until a request is decided, 4000 and 4021 keep their values.
struct DhcpBehaviour {
  bool serverAnswers = true;
  std::string offeredAddress = "192.168.1.120";
  std::string offeredMask = "255.255.255.0";
  // Nominal; from "9206:" to the result. The wizard reads the address 7000 ms
  // after "9206:" (10 ms on a PC with several adapters).
  std::chrono::milliseconds delay{2000};
};

enum class DiscoveryFault {
  None,
  WrongPrefix,  // the identifier at offset 5 starts "GQ" instead of "GP"
  Truncated,    // the reply stops after 40 bytes (the name is missing)
  Oversized,    // the reply is padded with zero bytes to kOversizedDiscoveryReply
                // bytes, more than a client's receive area of kMaxReplyDatagram
};

// The length of a DiscoveryFault::Oversized reply.
inline constexpr std::size_t kOversizedDiscoveryReply = 4000;

// Misbehaviour of one device. Reply faults apply to the replies of the
// commands in `commands` (four-digit texts such as "9100"; empty = every
// command except discovery "9007") and, when `faultyReplies` is not negative,
// only to that many replies; after them the device behaves again. Naming
// "9007" in `commands` makes `silent` and `delay` apply to discovery too.
//
// The last group (linkNeverUp ... refuseWrites) makes the device's own
// network or settings fail, for trying the wizard's error paths; those hold
// for every request until changed with Simulator::setFaults.
struct Faults {
  // --- discovery ("9007:") ---
  bool silentDiscovery = false;         // does not answer discovery at all
  int discoveryAnswers = 1;             // datagrams sent per discovery request
  DiscoveryFault discoveryFault = DiscoveryFault::None;

  // --- every other request (filtered by `commands` / `faultyReplies`) ---
  std::set<std::string> commands;       // empty: all but "9007"
  int faultyReplies = -1;               // -1: every matching reply
  bool silent = false;                  // no reply at all
  std::uint8_t status = 0;              // status byte of the reply header
  int loseDatagram = 0;                 // 1-based index of a reply datagram not sent; 0 none
  int duplicateDatagram = 0;            // 1-based index of a reply datagram sent twice; 0 none
  // 1-based index of a reply datagram sent after the one that follows it
  // (out of order); 0 none, and nothing changes when no datagram follows it.
  int reorderDatagram = 0;
  // 1-based index of a reply datagram whose remaining-count is one higher
  // than it should be, so that it announces a datagram that never comes (or
  // skips one); 0 none.
  int misnumberDatagram = 0;
  // 1-based index of a reply datagram cut to `cutDatagramTo` bytes (header
  // included; 7 leaves part of the 13-byte header); 0 none.
  int cutDatagram = 0;
  std::size_t cutDatagramTo = 7;
  std::chrono::milliseconds delay{0};   // nominal; before the first reply datagram
  // When non-zero the reply payload is padded to this many bytes (at most
  // 65535) with filler lines, e.g. kClientReplyArea + 1000 for a reply that
  // no client area can hold.
  std::size_t oversizeReplyBytes = 0;

  // --- the device's network and settings (not filtered by `commands`) ---
  // The wireless link never comes up, whatever the settings: "9202:" always
  // answers "not connected", and an address request reaches no DHCP server
  // (4000 stays, 4021 becomes "Disable"). The wizard gives up after 25
  // questions and offers to go on without the link.
  bool linkNeverUp = false;
  // No DHCP server answers, as with DhcpBehaviour::serverAnswers false: an
  // address request leaves 4000 as it is and sets 4021 "Disable". Over an up
  // link the wizard then reports that it found no DHCP server.
  bool noDhcpServer = false;
  // The DHCP server offers `takenAddress`, an address another host already
  // answers at, instead of DhcpBehaviour::offeredAddress. The default,
  // 127.0.0.1, answers a ping on every machine. The wizard checks that the
  // address lies in the network of one of the PC's adapters before it pings,
  // so to reach its "address in use" message give an address that a host of
  // that network answers at, such as the PC's own address. Setting a
  // takenAddress in a config file or with a flag also sets addressTaken.
  bool addressTaken = false;
  std::string takenAddress = "127.0.0.1";
  // Every "9204:" is refused: "ERROR\r\n" with status kRefusedStatus, and
  // nothing of it is kept. The wizard's writes then fail after its retries.
  bool refuseWrites = false;
  // Requests from these source addresses (dotted) never reach the device,
  // discovery included, as if the path from that interface of the PC were
  // cut: they are neither answered nor recorded. For a PC with several
  // addresses of which only some reach the print server.
  std::set<std::string> unheardFrom;
};

// Everything that describes one simulated print server.
struct DeviceSetup {
  // "GP" and 6 to 18 hexadecimal digits (IsValidIdentifier); requests
  // address the device by its first eight bytes, so no two devices of one
  // simulator may share those.
  std::string identifier = "GP000001";
  // The discovery name; also setting 0001 (when non-empty it overrides
  // whatever `settings` holds for 0001). Later writes of 0001 rename it.
  std::string name = "PS-000001";
  // Current settings: DefaultSettings() after make(); whatever keys are
  // missing, Simulator::addDevice fills from DefaultSettings().
  Settings settings;
  // Networks the device can see; 7021 reports them after a "9107:" survey.
  std::vector<SurveyNetwork> survey;
  // Nominal time from "9107:" until 7021 holds the new survey text; until
  // then 7021 keeps the previous list. The wizard reads 7021 8000 ms after
  // "9107:", so a survey time of 8000 ms or more makes it show the previous
  // list (or none); the wizard's address retry waits only 1000 ms after
  // "9107:" but reads just the address. Keep it below 8000 ms to behave as
  // the device the wizard was made for.
  std::chrono::milliseconds surveyTime{3000};
  // Nominal time from "9201:" (with wireless settings) until the link is up,
  // provided the settings match a network of `survey`; the link is down from
  // that "9201:" on. The wizard asks "9202:" 5000 ms after "9201:" and then
  // every 2500 ms, 25 times in all.
  std::chrono::milliseconds joinTime{4000};
  DhcpBehaviour dhcp;
  PrinterPort printers[2];
  // Payload bytes per reply datagram (the last may be shorter). 512 makes a
  // "9100:" reply with a survey list span two or more datagrams. Above
  // kMaxReplyDatagram - kReplyHeaderSize the datagrams are oversize, which a
  // client must refuse.
  std::size_t replyDatagramPayload = 512;
  // Pause between the datagrams of one reply (nominal; 0 sends them at once).
  std::chrono::milliseconds datagramGap{0};
  Faults faults;
  // An IPv4 address of the device's own (empty: the simulator's bind
  // address). The simulator then binds a UDP socket at this address and its
  // own port, sends every reply of this device (discovery included) from it
  // and takes requests on it, which reach this device only; requests still
  // arrive on the simulator's socket as well, where clients broadcast. So a
  // client that notes where a reply came from learns an address per print
  // server. The print side listens here too.
  std::string ownAddress;
  PrintSide print;

  // A device with defaults, the given identifier and name, no networks and no
  // printers.
  static DeviceSetup make(std::string identifier, std::string name);
};

// The defaults of every key of the settings record: 0001, 4000, 4001, 4002,
// 4020, 4021, 7000-7009, 7012, 7014, 7017-7022.
Settings DefaultSettings();

// True for "GP" followed by 6 to 18 hexadecimal digits (either case): 8 to
// 20 bytes in all, as the device's identifier field allows.
bool IsValidIdentifier(const std::string& identifier);

// Three realistic print servers for `skyvale --simulate`, the README demo and
// `qvr4210-sim --demo`: GP1A2B3C "PS-1A2B3C", GP00FFEE "PS-00FFEE" and
// GP5A6B7C01 "PS-5A6B7C", whose identifier is longer than the eight bytes
// that address it, so that clients meet one. All see five networks (7021
// holds them from the start), of which three can be joined: "HomeNet"
// (WPA-PSK, passphrase "skyvale-demo"), "CafeGuest" (open) and "OldLink" (WEP
// 64-bit, key 1 "c93ca31eca", which the passphrase "secret" generates).
// GP1A2B3C has a printer on port 1, GP00FFEE on both ports (the one on port
// 2 out of paper), GP5A6B7C01 on port 2 only; each printer reports its
// manufacturer and command set. A DHCP server answers each of them. Their
// print side is off (qvr4210-sim --demo turns it on).
std::vector<DeviceSetup> DemoDevices();

// The secret settings (WEP keys, passphrase) whose values never appear in a
// log: 7006, 7007, 7008, 7009, 7019.
bool IsSecretKey(const std::string& key);

// One request as the simulator received it, after reassembly.
struct ReceivedRequest {
  std::string target;            // request bytes 4-11 ("XXXXXXXX" for discovery)
  std::string command;           // first four bytes of the payload ("9100"), "" if not digits
  std::string payload;           // the reassembled request payload
  std::vector<std::vector<std::uint8_t>> datagrams;  // each datagram as received
  std::string sourceAddress;     // dotted
  std::uint16_t sourcePort = 0;
  std::chrono::steady_clock::time_point received;
};

// Where a device answers and takes print jobs while the simulator runs.
struct DeviceEndpoints {
  std::string address;                 // ownAddress, else the bind address
  std::uint16_t rawPorts[2] = {0, 0};  // per USB port; 0: no raw listener
  std::uint16_t lpdPort = 0;           // 0: no LPD service
};

enum class PrintProtocol { Raw, Lpd };

// One print job the simulator received completely.
struct PrintedJob {
  std::string device;  // identifier
  int port = 0;        // USB port, 1 or 2
  PrintProtocol protocol = PrintProtocol::Raw;
  std::uint64_t bytes = 0;
  // The saved file, holding exactly the job's data; empty when there is no
  // print folder or saving failed (the log says why).
  std::string file;
  // LPD only, from the control file: the job name (its 'J' line, else the
  // 'N' line) and the user ('P').
  std::string jobName;
  std::string user;
};

// Receives one line per event (no line end). Called from the simulator's
// thread; must not call back into the Simulator, and whatever it writes to
// must outlive the running simulator (stop() it first).
using LogSink = std::function<void(const std::string& line)>;

class Simulator {
 public:
  explicit Simulator(std::string bindAddress = "127.0.0.1", std::uint16_t port = 0);
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Opens the socket (SO_REUSEADDR, SO_BROADCAST), the devices' own
  // sockets and print listeners (one that cannot be bound is left out with a
  // log line), and starts the thread. Returns false, with a reason in *error
  // when given, if the simulator's socket cannot be opened or bound, no
  // loopback network could be had (giveDevicesLoopbackAddresses), or when
  // already running.
  bool start(std::string* error = nullptr);
  // Stops the thread and closes every socket; jobs still coming in are
  // dropped. The devices and records stay.
  void stop();
  bool running() const;
  // The bound port (valid after a successful start()).
  std::uint16_t port() const;
  std::string bindAddress() const;

  // 1.0 by default. Multiplies every nominal duration of the devices.
  void setTimingScale(double scale);
  double timingScale() const;
  void setLogSink(LogSink sink);

  // False when the identifier is invalid or its first eight bytes are those
  // of a device already present (requests could not tell them apart). May be
  // called while running. Missing settings keys are filled with their
  // defaults. While running, addDevice, removeDevice and updateDevice return
  // once the device's sockets follow the change (a print listener can be
  // connected to) and its waiting jobs have seen it.
  //
  // Every accessor below that takes an identifier accepts the full
  // identifier or its first eight bytes (the address a request carries).
  bool addDevice(DeviceSetup setup);
  bool removeDevice(const std::string& identifier);
  std::vector<std::string> deviceIds() const;
  // Replaces the faults of a device (fault counters start again). False when
  // no such device.
  bool setFaults(const std::string& identifier, const Faults& faults);
  // Changes the device description in place (for example the survey list,
  // the DHCP behaviour, a printer's status, which lets its waiting jobs go on,
  // or the print side); the settings and records are kept. False when absent.
  bool updateDevice(const std::string& identifier,
                    const std::function<void(DeviceSetup&)>& change);

  // The settings the device reports now (timed results, such as a finished
  // survey or DHCP answer, already in); nullopt when no such device.
  std::optional<Settings> settings(const std::string& identifier) const;
  std::optional<std::string> setting(const std::string& identifier,
                                     const std::string& key) const;
  // Settings received with "9204:" and not yet applied by "9201:".
  std::optional<Settings> pendingSettings(const std::string& identifier) const;
  bool setSetting(const std::string& identifier, const std::string& key,
                  const std::string& value);
  // True while the device would answer "9202:" with "connect ready".
  bool linkUp(const std::string& identifier) const;

  // Requests received per command ("9007", "9100", "9204", ...) for one
  // device. Discovery counts for every device that saw it.
  int requestCount(const std::string& identifier, const std::string& command) const;
  std::map<std::string, int> requestCounts(const std::string& identifier) const;
  // Raw requests for one device (discovery included), oldest first.
  std::vector<ReceivedRequest> requests(const std::string& identifier) const;
  // Every complete request received, whatever it addressed, oldest first.
  std::vector<ReceivedRequest> allRequests() const;
  // Datagrams dropped as malformed (short, bad magic, inconsistent fragments).
  int malformedCount() const;
  // Forgets the request records and counters of every device.
  void clearRecords();
  // Blocks until the device has received `count` requests of `command` or the
  // (real, unscaled) timeout passes; returns whether the count was reached.
  bool waitForRequests(const std::string& identifier, const std::string& command,
                       int count, std::chrono::milliseconds timeout) const;

  // Gives every device without an address of its own one in a random
  // 127.X.Y.0/24 (X and Y 1 to 254): .1, .2, ... in deviceIds() order. On
  // Linux all of 127/8 answers without any change to the network, so each
  // print server answers from an address of its own on loopback. Call it
  // before start(), which binds the devices there and, when one of their
  // addresses and ports is taken (another simulator chose the same network),
  // tries another network, a few times, before it fails. False, with the
  // reason, when the bind address is not a loopback address or the
  // simulator is running.
  bool giveDevicesLoopbackAddresses(std::string* error = nullptr);
  // The device's address and bound print ports; nullopt when no such device.
  // The ports are 0 while the simulator is not running.
  std::optional<DeviceEndpoints> endpoints(const std::string& identifier) const;

  // The folder that completed jobs are saved in, as
  // "<identifier>-port<N>-<sequence>.prn" (a name already there is skipped),
  // written under a hidden temporary name and then renamed. Empty (the
  // default): jobs are received and logged but not saved. Applies to jobs
  // whose connection begins after the call.
  void setPrintFolder(std::string folder);
  // Completed jobs, oldest first.
  std::vector<PrintedJob> printedJobs() const;
  // Blocks until `count` jobs have been completed or the (real) timeout
  // passes; returns whether they were.
  bool waitForPrintedJobs(int count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvrsim
