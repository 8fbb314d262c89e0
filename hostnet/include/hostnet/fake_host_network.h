// An in-memory HostNetwork for tests of the wizard and its pages (target
// hostnet_fakes). Results are set beforehand; every call is recorded. Safe to
// call from worker threads while the test thread reads and sets it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostnet/host_network.h"

namespace hostnet {

class FakeHostNetwork final : public HostNetwork {
 public:
  // --- what the calls return ---
  void SetAdapters(AdapterList adapters);
  // RefreshAdapterList fails with this text (an empty list) until cleared.
  void SetRefreshFailure(std::string errorText);
  void ClearRefreshFailure();
  void SetOsVersionCode(int code);
  void SetXpSp2(bool xpSp2);
  void SetNetworkCardServices(std::vector<std::string> services, bool result = true);
  void SetConnectionNames(std::vector<std::string> names, bool result = true);
  // By default the switch succeeds when there are connection names and
  // renewing fails when there are no adapters, as the real ones do.
  void SetSwitchResult(bool result);
  void SetClearStaticResult(bool result);
  void SetRenewResult(bool result);
  // The adapters RefreshAdapterList reports after a successful switch or renewal.
  void SetAdaptersAfterSwitch(AdapterList adapters);
  void SetAdaptersAfterRenew(AdapterList adapters);
  // PingResult per address; NoReply for the others.
  void SetPingResult(const std::string& address, PingResult result);
  // SwitchConnectionsToDhcp and RenewAllLeases take this long (progress bars in GUI tests).
  void SetBlockingDelay(std::chrono::milliseconds delay);
  // RefreshAdapterList takes this long (a slow nmcli), each call with the
  // delay set when it began; a stop request ends it early with false, an
  // empty list and no text, as the real one does.
  void SetRefreshDelay(std::chrono::milliseconds delay);
  // PingAddress takes this long (no answer comes), or until a stop request.
  void SetPingDelay(std::chrono::milliseconds delay);
  // ActiveFirewall answers `kind`; LetRepliesIn opens it when `opens`
  // (else fails with `errorText`) and then calls `onOpen` (on the caller's
  // thread: a test lets its print servers be heard). FirewallOpen tells
  // whether a pass is held.
  void SetFirewall(FirewallKind kind, bool opens = true, std::string errorText = {},
                   std::function<void()> onOpen = {});
  bool FirewallOpen() const;
  // ReplyPorts answers `ports` whatever the firewall (none: any port).
  void SetReplyPorts(std::optional<PortRange> ports);

  // --- what was called ---
  // One line per call: "RefreshAdapterList", "PingAddress 10.0.0.7",
  // "ScheduleRestartAndReboot C:\\cd", "SwitchConnectionsToDhcp", ...
  std::vector<std::string> Calls() const;
  int CallCount(const std::string& operation) const;  // lines starting with `operation`
  void ClearCalls();

  // --- HostNetwork ---
  bool RefreshAdapterList(AdapterList& adapterList, std::string& errorText,
                          std::stop_token stop = {}) override;
  int GetOsVersionCode() override;
  bool IsXpSp2() override;
  bool ListNetworkCardServices(std::vector<std::string>& out) override;
  bool ListConnectionNames(std::vector<std::string>& out) override;
  bool SwitchConnectionsToDhcp(std::stop_token stop = {}) override;
  bool ClearStaticAddresses9x() override;
  void ScheduleRestartAndReboot(const std::string& startDirectory) override;
  bool RenewAllLeases(std::stop_token stop = {}) override;
  PingResult PingAddress(const std::string& address, std::stop_token stop = {}) override;
  FirewallKind ActiveFirewall() override;
  std::optional<PortRange> ReplyPorts(FirewallKind kind) override;
  std::unique_ptr<FirewallPass> LetRepliesIn(FirewallKind kind, std::string& errorText) override;

 private:
  void Record(std::string call);
  // The blocking delay, cut short by `stop`; false when it was.
  bool Pause(std::stop_token stop = {});
  static bool Wait(std::chrono::milliseconds delay, std::stop_token stop);

  mutable std::mutex mutex_;
  AdapterList adapters_;
  std::optional<std::string> refreshFailure_;
  int osVersionCode_ = 0;
  bool xpSp2_ = false;
  std::vector<std::string> services_;
  bool servicesResult_ = true;
  std::vector<std::string> connections_;
  bool connectionsResult_ = true;
  std::optional<bool> switchResult_;
  bool clearStaticResult_ = false;
  std::optional<bool> renewResult_;
  std::optional<AdapterList> adaptersAfterSwitch_;
  std::optional<AdapterList> adaptersAfterRenew_;
  std::map<std::string, PingResult> pingResults_;
  std::chrono::milliseconds delay_{0};
  std::chrono::milliseconds refreshDelay_{0};
  std::chrono::milliseconds pingDelay_{0};
  std::vector<std::string> calls_;
  FirewallKind firewall_ = FirewallKind::None;
  bool firewallOpens_ = true;
  std::string firewallError_;
  std::function<void()> onFirewallOpen_;
  std::optional<PortRange> replyPorts_;
  std::shared_ptr<std::atomic<bool>> firewallOpen_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace hostnet
