#include "hostnet/fake_firewall.h"

namespace hostnet {
namespace {

// Counts itself in the firewall's liveObjects while it exists.
class Live {
 public:
  explicit Live(FakeFirewall& fw) : fw_(fw) { ++fw_.liveObjects; }
  ~Live() { --fw_.liveObjects; }
  Live(const Live&) = delete;
  Live& operator=(const Live&) = delete;

 protected:
  FakeFirewall& fw_;
};

class FakeEntry final : public FirewallApplicationEntry, public Live {
 public:
  explicit FakeEntry(FakeFirewall& fw) : Live(fw) {}
  bool PutProcessImageFileName(const std::wstring& path) override {
    if (fw_.Fails(FW_ERR_PUT_IMAGE_FILE_NAME)) return false;
    path_ = path;
    return true;
  }
  bool PutName(const std::wstring& name) override {
    if (fw_.Fails(FW_ERR_PUT_NAME)) return false;
    name_ = name;
    return true;
  }
  std::wstring path_;
  std::wstring name_;
};

class FakeApplications final : public FirewallApplications, public Live {
 public:
  explicit FakeApplications(FakeFirewall& fw) : Live(fw) {}
  bool Contains(const std::wstring& path) override { return fw_.apps.count(path) != 0; }
  bool GetEnabled(const std::wstring& path, bool& enabled) override {
    if (fw_.Fails(FW_ERR_APP_ENABLED)) return false;
    enabled = fw_.apps.at(path).enabled;
    return true;
  }
  bool Add(FirewallApplicationEntry& entry) override {
    ++fw_.addCalls;
    if (fw_.Fails(FW_ERR_ADD)) return false;
    auto& e = static_cast<FakeEntry&>(entry);
    fw_.apps[e.path_] = {e.name_, true};  // a new entry is enabled by default
    return true;
  }
  bool Remove(const std::wstring& path) override {
    ++fw_.removeCalls;
    if (fw_.Fails(FW_ERR_REMOVE)) return false;
    fw_.apps.erase(path);
    return true;
  }
};

class FakeProfile final : public FirewallProfile, public Live {
 public:
  explicit FakeProfile(FakeFirewall& fw) : Live(fw) {}
  bool GetFirewallEnabled(bool& enabled) override {
    if (fw_.Fails(FW_ERR_FIREWALL_ENABLED)) return false;
    enabled = fw_.firewallEnabled;
    return true;
  }
  bool GetExceptionsNotAllowed(bool& notAllowed) override {
    if (fw_.Fails(FW_ERR_EXCEPTIONS_NOT_ALLOWED)) return false;
    notAllowed = fw_.exceptionsNotAllowed;
    return true;
  }
  bool PutExceptionsNotAllowed(bool notAllowed) override {
    ++fw_.exceptionsWrites;
    if (fw_.Fails(FW_ERR_EXCEPTIONS_NOT_ALLOWED)) return false;
    fw_.exceptionsNotAllowed = notAllowed;
    return true;
  }
  std::unique_ptr<FirewallApplications> GetAuthorizedApplications() override {
    if (fw_.Fails(FW_ERR_AUTHORIZED_APPLICATIONS)) return nullptr;
    return std::make_unique<FakeApplications>(fw_);
  }
};

}  // namespace

std::shared_ptr<FirewallProfile> FakeFirewall::OpenCurrentProfile(FW_ERROR_CODE& failure) {
  for (const auto step : {FW_ERR_CREATE_MANAGER, FW_ERR_LOCAL_POLICY, FW_ERR_CURRENT_PROFILE}) {
    if (Fails(step)) {
      failure = step;
      return nullptr;
    }
  }
  ++profilesOpened;
  failure = FW_NOERROR;
  return std::make_shared<FakeProfile>(*this);
}

std::unique_ptr<FirewallApplicationEntry> FakeFirewall::CreateApplicationEntry() {
  if (Fails(FW_ERR_CREATE_APPLICATION)) return nullptr;
  return std::make_unique<FakeEntry>(*this);
}

}  // namespace hostnet
