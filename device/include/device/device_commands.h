// The text commands that read and change a print server's settings.
//
// Every command addresses the print server by its deviceId, which a discovery
// (ListPrintServers) must have put into the protocol library's device table.
// All commands block for the whole exchange (up to about 40 s, scaled by the
// library's timing scale) plus their fixed pauses, so callers run them on a
// worker thread. No exception leaves any of them.
//
// The request builders are plain functions so that their bytes can be checked
// without a socket.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_config.h"

// Results of the device commands and printer queries.
enum CommandResult : int {
  COMMAND_OK = 0,
  COMMAND_FAILED = -1,            // exchange failed (FAIL or an unlisted code)
  COMMAND_BAD_ARGUMENT = -2,      // bad argument, or a reply that cannot be decoded
  COMMAND_EXCEPTION = -3,         // an exception (e.g. out of memory) was caught
  COMMAND_DEVICE_NOT_FOUND = -4,  // the deviceId is not in the device table
  COMMAND_NETWORK_ERROR = -5,     // the library reported ERR_NETWORK
};

// Every command receives its reply into an area of this many bytes.
inline constexpr int kReplyBufferSize = 20480;

// Nominal pause after "9201:" so that the print server can take the settings
// into use; multiplied by the timing scale (PSIScaled).
inline constexpr std::chrono::milliseconds kApplyPause{5000};

// The model name given to every print server that ListPrintServers finds.
inline constexpr std::string_view kPrintServerModel = "QVR4210";

// Request texts of the plain commands.
inline constexpr std::string_view kReadSettingsRequest = "9100:\r\n";
inline constexpr std::string_view kApplySettingsRequest = "9201:\r\n";
inline constexpr std::string_view kConnectStateRequest = "9202:\r\n";
inline constexpr std::string_view kSiteSurveyRequest = "9107:\r\n";
inline constexpr std::string_view kSuggestAddressRequest = "9206:\r\n";

// Maps a PsiResult to a CommandResult: PSI_OK 0, ERR_NETWORK -5,
// ERR_DEVICE_NOTFOUND -4, anything else -1.
int MapPsiResult(int psiResult);

// "9204:" and the thirteen wireless setting lines 7000, 7001, 7003, 7004,
// 7005, 7006..7009, 7012, 7018, 7019, 7022, each "KKKK :value\n".
// Returns an empty text when a value holds a carriage return, line feed or
// zero byte: such a value would end its line early and smuggle in settings.
std::string BuildWirelessRequest(const DeviceConfig& config);

// "9204:" and the address lines: 0001 always; 4000, 4001, 4002 only when their
// text is not empty; 4020 "Enable"/"Disable". 4021 is never sent.
// Returns an empty text for a value that cannot travel (as above).
std::string BuildAddressRequest(const DeviceConfig& config);

// True when a "9202:" reply says the wireless link is up: it begins with the
// 13 bytes "connect ready" (and so not with "not connected").
bool IsConnectReadyReply(std::string_view reply);

// Sends `request` to the print server `deviceId` and receives the reply into
// `reply`, which must hold kReplyBufferSize bytes (the caller zero-fills it
// when it reads the reply as text). *replyLength gets the reply's length.
// -2 for an empty deviceId or request or a null reply/replyLength; otherwise
// MapPsiResult of the exchange, or -3 when an exception was caught.
int SendDeviceRequest(const std::string& deviceId, std::string_view request, char* reply,
                      int* replyLength);

// Resets `config` to its defaults, sends "9100:" and decodes the reply into it.
// 0; -1 the exchange failed (an empty deviceId included); -2 the reply is
// empty or cannot be decoded (fields decoded before the fault are kept);
// -3 an exception was caught.
int ReadDeviceConfig(const std::string& deviceId, DeviceConfig& config);

// Called once the print server has taken a write, before it is applied: a
// failure after it leaves the settings stored on the print server, not in use.
using SettingsTaken = std::function<void()>;

// Writes the wireless settings ("9204:" + BuildWirelessRequest lines), then
// ApplyDeviceConfig. -2 empty deviceId or a value that cannot travel; -1 the
// write failed; else the result of ApplyDeviceConfig.
// The pause of ApplyDeviceConfig ends early when `stop` is requested.
int WriteWirelessConfig(const std::string& deviceId, const DeviceConfig& config,
                        std::stop_token stop = {}, const SettingsTaken& taken = {});

// Writes the address settings (BuildAddressRequest), then ApplyDeviceConfig.
// Results as WriteWirelessConfig.
int WriteAddressConfig(const std::string& deviceId, const DeviceConfig& config,
                       std::stop_token stop = {}, const SettingsTaken& taken = {});

// Sends "9201:" and, on success, pauses kApplyPause (scaled) so that the print
// server has taken the settings into use. -2 empty deviceId; else the result
// of the exchange. A pause cut short by `stop` gives -1: the settings cannot
// be assumed to be in use yet.
int ApplyDeviceConfig(const std::string& deviceId, std::stop_token stop = {});

// Sends "9107:" (start a site survey) and, on success, pauses `waitMs`
// milliseconds (scaled) when it is above 0. The result shows up later in
// DeviceConfig::surveyText. -2 empty deviceId; else the result of the exchange
// (-1 when `stop` cuts the pause short).
int StartSiteSurvey(const std::string& deviceId, int waitMs, std::stop_token stop = {});

// Sends "9206:" (obtain an address by DHCP). -2 empty deviceId; else the
// result of the exchange.
int RequestSuggestedAddress(const std::string& deviceId);

// Sends "9202:" and tells whether the print server reports "connect ready".
// Every failure gives false.
bool QueryConnectReady(const std::string& deviceId);

// Discovers the print servers on the LAN (PSIFindDevices, which replaces the
// device table) and fills the four lists, one element per print server in
// device-table order; every model is "QVR4210". The lists are emptied first.
// True also when none was found; false when the discovery failed.
bool ListPrintServers(std::vector<std::string>& foundIds, std::vector<std::string>& foundNames,
                      std::vector<std::string>& foundAddresses,
                      std::vector<std::string>& foundModels);

// Sleeps `nominal` multiplied by the timing scale; wakes early when `stop` is
// requested. Returns false when it was woken early.
bool PauseScaled(std::chrono::milliseconds nominal, std::stop_token stop = {});
