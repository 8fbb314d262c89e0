// An in-memory firewall for FirewallControl (target hostnet_fakes): a
// profile, its authorised applications, and any step made to fail.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "hostnet/firewall_control.h"

namespace hostnet {

class FakeFirewall final : public FirewallBackend {
 public:
  struct App {
    std::wstring name;
    bool enabled = true;
  };

  bool firewallEnabled = true;
  bool exceptionsNotAllowed = false;
  std::map<std::wstring, App> apps;
  // Each code names the backend step that then fails (FW_ERR_ADD: the list's Add, ...).
  std::set<FW_ERROR_CODE> failing;

  int profilesOpened = 0;
  int addCalls = 0;
  int removeCalls = 0;
  int exceptionsWrites = 0;
  // Objects handed out and not yet released (profiles, lists, entries).
  int liveObjects = 0;

  std::shared_ptr<FirewallProfile> OpenCurrentProfile(FW_ERROR_CODE& failure) override;
  std::unique_ptr<FirewallApplicationEntry> CreateApplicationEntry() override;

  bool Fails(FW_ERROR_CODE step) const { return failing.count(step) != 0; }
};

}  // namespace hostnet
