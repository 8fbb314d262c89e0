#include "hostnet/fake_host_network.h"

#include <condition_variable>
#include <mutex>

namespace hostnet {

void FakeHostNetwork::SetAdapters(AdapterList adapters) {
  std::lock_guard lock(mutex_);
  adapters_ = std::move(adapters);
}
void FakeHostNetwork::SetRefreshFailure(std::string errorText) {
  std::lock_guard lock(mutex_);
  refreshFailure_ = std::move(errorText);
}
void FakeHostNetwork::ClearRefreshFailure() {
  std::lock_guard lock(mutex_);
  refreshFailure_.reset();
}
void FakeHostNetwork::SetOsVersionCode(int code) {
  std::lock_guard lock(mutex_);
  osVersionCode_ = code;
}
void FakeHostNetwork::SetXpSp2(bool xpSp2) {
  std::lock_guard lock(mutex_);
  xpSp2_ = xpSp2;
}
void FakeHostNetwork::SetNetworkCardServices(std::vector<std::string> services, bool result) {
  std::lock_guard lock(mutex_);
  services_ = std::move(services);
  servicesResult_ = result;
}
void FakeHostNetwork::SetConnectionNames(std::vector<std::string> names, bool result) {
  std::lock_guard lock(mutex_);
  connections_ = std::move(names);
  connectionsResult_ = result;
}
void FakeHostNetwork::SetSwitchResult(bool result) {
  std::lock_guard lock(mutex_);
  switchResult_ = result;
}
void FakeHostNetwork::SetClearStaticResult(bool result) {
  std::lock_guard lock(mutex_);
  clearStaticResult_ = result;
}
void FakeHostNetwork::SetRenewResult(bool result) {
  std::lock_guard lock(mutex_);
  renewResult_ = result;
}
void FakeHostNetwork::SetAdaptersAfterSwitch(AdapterList adapters) {
  std::lock_guard lock(mutex_);
  adaptersAfterSwitch_ = std::move(adapters);
}
void FakeHostNetwork::SetAdaptersAfterRenew(AdapterList adapters) {
  std::lock_guard lock(mutex_);
  adaptersAfterRenew_ = std::move(adapters);
}
void FakeHostNetwork::SetPingResult(const std::string& address, PingResult result) {
  std::lock_guard lock(mutex_);
  pingResults_[address] = result;
}
void FakeHostNetwork::SetBlockingDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  delay_ = delay;
}
void FakeHostNetwork::SetPingDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  pingDelay_ = delay;
}

void FakeHostNetwork::SetRefreshDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  refreshDelay_ = delay;
}

std::vector<std::string> FakeHostNetwork::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}
int FakeHostNetwork::CallCount(const std::string& operation) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& c : calls_) {
    if (c.compare(0, operation.size(), operation) == 0 &&
        (c.size() == operation.size() || c[operation.size()] == ' ')) {
      ++n;
    }
  }
  return n;
}
void FakeHostNetwork::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void FakeHostNetwork::Record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

bool FakeHostNetwork::Pause(std::stop_token stop) {
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(mutex_);
    delay = delay_;
  }
  return Wait(delay, stop);
}

bool FakeHostNetwork::Wait(std::chrono::milliseconds delay, std::stop_token stop) {
  if (delay.count() > 0) {
    std::mutex waiting;
    std::unique_lock lock(waiting);
    std::condition_variable_any never;
    never.wait_for(lock, stop, delay, [] { return false; });  // ends at the delay or the stop
  }
  return !stop.stop_requested();
}

bool FakeHostNetwork::RefreshAdapterList(AdapterList& adapterList, std::string& errorText,
                                         std::stop_token stop) {
  Record("RefreshAdapterList");
  adapterList.clear();
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(mutex_);
    delay = refreshDelay_;
  }
  if (!Wait(delay, stop)) return false;
  std::lock_guard lock(mutex_);
  if (refreshFailure_) {
    errorText = *refreshFailure_;
    return false;
  }
  adapterList = adapters_;
  return true;
}

int FakeHostNetwork::GetOsVersionCode() {
  Record("GetOsVersionCode");
  std::lock_guard lock(mutex_);
  return osVersionCode_;
}

bool FakeHostNetwork::IsXpSp2() {
  Record("IsXpSp2");
  std::lock_guard lock(mutex_);
  return xpSp2_;
}

bool FakeHostNetwork::ListNetworkCardServices(std::vector<std::string>& out) {
  Record("ListNetworkCardServices");
  std::lock_guard lock(mutex_);
  out.insert(out.end(), services_.begin(), services_.end());
  return servicesResult_;
}

bool FakeHostNetwork::ListConnectionNames(std::vector<std::string>& out) {
  Record("ListConnectionNames");
  std::lock_guard lock(mutex_);
  out.insert(out.end(), connections_.begin(), connections_.end());
  return connectionsResult_;
}

bool FakeHostNetwork::SwitchConnectionsToDhcp(std::stop_token stop) {
  Record("SwitchConnectionsToDhcp");
  if (!Pause(stop)) return false;
  std::lock_guard lock(mutex_);
  const bool ok = switchResult_.value_or(!connections_.empty());
  if (ok && adaptersAfterSwitch_) adapters_ = *adaptersAfterSwitch_;
  return ok;
}

bool FakeHostNetwork::ClearStaticAddresses9x() {
  Record("ClearStaticAddresses9x");
  std::lock_guard lock(mutex_);
  return clearStaticResult_;
}

void FakeHostNetwork::ScheduleRestartAndReboot(const std::string& startDirectory) {
  Record("ScheduleRestartAndReboot " + startDirectory);
}

bool FakeHostNetwork::RenewAllLeases(std::stop_token stop) {
  Record("RenewAllLeases");
  if (!Pause(stop)) return false;
  std::lock_guard lock(mutex_);
  const bool ok = renewResult_.value_or(!adapters_.empty());
  if (ok && adaptersAfterRenew_) adapters_ = *adaptersAfterRenew_;
  return ok;
}

PingResult FakeHostNetwork::PingAddress(const std::string& address, std::stop_token stop) {
  Record("PingAddress " + address);
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(mutex_);
    delay = pingDelay_;
  }
  if (!Wait(delay, stop)) return PingResult::NoReply;
  std::lock_guard lock(mutex_);
  const auto it = pingResults_.find(address);
  return it == pingResults_.end() ? PingResult::NoReply : it->second;
}

namespace {

class FakeFirewallPass final : public FirewallPass {
 public:
  explicit FakeFirewallPass(std::shared_ptr<std::atomic<bool>> open) : open_(std::move(open)) { *open_ = true; }
  ~FakeFirewallPass() override { *open_ = false; }
  std::string ManualRemoval() const override {
    return "If it stays after the program ends, take it out with:\n    sudo fake-firewall remove";
  }

 private:
  std::shared_ptr<std::atomic<bool>> open_;
};

}  // namespace

void FakeHostNetwork::SetFirewall(FirewallKind kind, bool opens, std::string errorText,
                                  std::function<void()> onOpen) {
  std::lock_guard lock(mutex_);
  firewall_ = kind;
  firewallOpens_ = opens;
  firewallError_ = std::move(errorText);
  onFirewallOpen_ = std::move(onOpen);
}

bool FakeHostNetwork::FirewallOpen() const {
  std::lock_guard lock(mutex_);
  return *firewallOpen_;
}

void FakeHostNetwork::SetReplyPorts(std::optional<PortRange> ports) {
  std::lock_guard lock(mutex_);
  replyPorts_ = ports;
}

FirewallKind FakeHostNetwork::ActiveFirewall() {
  Record("ActiveFirewall");
  std::lock_guard lock(mutex_);
  return firewall_;
}

std::optional<PortRange> FakeHostNetwork::ReplyPorts(FirewallKind kind) {
  Record(std::string("ReplyPorts ") + FirewallName(kind));
  std::lock_guard lock(mutex_);
  return replyPorts_;
}

std::unique_ptr<FirewallPass> FakeHostNetwork::LetRepliesIn(FirewallKind kind, std::string& errorText) {
  Record(std::string("LetRepliesIn ") + FirewallName(kind));
  std::function<void()> onOpen;
  std::unique_ptr<FirewallPass> pass;
  {
    std::lock_guard lock(mutex_);
    if (!firewallOpens_) {
      errorText = firewallError_;
      return nullptr;
    }
    pass = std::make_unique<FakeFirewallPass>(firewallOpen_);
    onOpen = onFirewallOpen_;
  }
  if (onOpen) onOpen();
  return pass;
}

}  // namespace hostnet
