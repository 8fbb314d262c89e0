// The wizard's firewall exception: FirewallControl adds the wizard to the
// firewall's authorised applications while it runs (Windows XP SP2 only) and
// takes the change back at exit. The firewall itself sits behind
// FirewallBackend; each call there stands for one call of the Windows
// Firewall interfaces, so every failure code below can be produced by a fake.
#pragma once

#include <memory>
#include <string>

namespace hostnet {

enum FW_ERROR_CODE : int {
  FW_NOERROR = 0,
  FW_ERR_WRONG_STATE = 1,              // initialised twice, or used without a profile
  FW_ERR_CREATE_MANAGER = 2,           // the firewall manager object
  FW_ERR_LOCAL_POLICY = 3,             // its local policy
  FW_ERR_CURRENT_PROFILE = 4,          // the policy's current profile
  FW_ERR_FIREWALL_ENABLED = 5,         // reading whether the firewall is on
  FW_ERR_MISSING_ARGUMENT = 7,         // program path or name missing
  FW_ERR_AUTHORIZED_APPLICATIONS = 8,  // reading the list of authorised applications
  FW_ERR_APP_ENABLED = 9,              // reading whether a listed program is enabled
  FW_ERR_CREATE_APPLICATION = 10,      // a new authorised application object
  FW_ERR_STRING = 11,                  // a text that cannot be passed on whole
  FW_ERR_PUT_IMAGE_FILE_NAME = 12,     // setting the entry's program path
  FW_ERR_PUT_NAME = 13,                // setting the entry's display name
  FW_ERR_ADD = 14,                     // adding to the list
  FW_ERR_REMOVE = 15,                  // removing from the list
  FW_ERR_EXCEPTIONS_NOT_ALLOWED = 22,  // reading or setting exceptions-not-allowed
};

// The name under which the wizard is listed.
inline constexpr wchar_t kFirewallApplicationName[] = L"Orvane-QVR4210-Skyvale";

// A new list entry being filled in before it is added.
class FirewallApplicationEntry {
 public:
  virtual ~FirewallApplicationEntry() = default;
  virtual bool PutProcessImageFileName(const std::wstring& path) = 0;
  virtual bool PutName(const std::wstring& name) = 0;
};

// The profile's list of authorised applications.
class FirewallApplications {
 public:
  virtual ~FirewallApplications() = default;
  // True when the program is in the list (the list's Item lookup succeeds).
  virtual bool Contains(const std::wstring& path) = 0;
  // Whether a listed program is enabled; false when it cannot be read.
  virtual bool GetEnabled(const std::wstring& path, bool& enabled) = 0;
  virtual bool Add(FirewallApplicationEntry& entry) = 0;
  virtual bool Remove(const std::wstring& path) = 0;
};

// The current firewall profile.
class FirewallProfile {
 public:
  virtual ~FirewallProfile() = default;
  virtual bool GetFirewallEnabled(bool& enabled) = 0;
  virtual bool GetExceptionsNotAllowed(bool& notAllowed) = 0;
  virtual bool PutExceptionsNotAllowed(bool notAllowed) = 0;
  // Null when the list cannot be read.
  virtual std::unique_ptr<FirewallApplications> GetAuthorizedApplications() = 0;
};

class FirewallBackend {
 public:
  virtual ~FirewallBackend() = default;
  // Creates the manager, reads its local policy and that policy's current
  // profile. Null on failure, with `failure` set to FW_ERR_CREATE_MANAGER,
  // FW_ERR_LOCAL_POLICY or FW_ERR_CURRENT_PROFILE.
  virtual std::shared_ptr<FirewallProfile> OpenCurrentProfile(FW_ERROR_CODE& failure) = 0;
  // Null when no entry object can be created.
  virtual std::unique_ptr<FirewallApplicationEntry> CreateApplicationEntry() = 0;
};

// Where no firewall is driven (Linux): every profile fails to open.
class NoFirewallBackend final : public FirewallBackend {
 public:
  std::shared_ptr<FirewallProfile> OpenCurrentProfile(FW_ERROR_CODE& failure) override {
    failure = FW_ERR_CREATE_MANAGER;
    return nullptr;
  }
  std::unique_ptr<FirewallApplicationEntry> CreateApplicationEntry() override { return nullptr; }
};

// Every operation returns its FW_ERROR_CODE; nothing is thrown out of it.
// Flags are set before anything can fail, as each operation describes.
class FirewallControl {
 public:
  explicit FirewallControl(FirewallBackend& backend) : backend_(backend) {}

  // Gets the current profile. FW_ERR_WRONG_STATE (keeping the profile held)
  // when one is held already.
  FW_ERROR_CODE Initialize();
  // Releases the profile. Always FW_NOERROR.
  FW_ERROR_CODE Uninitialize();
  bool HasProfile() const { return profile_ != nullptr; }

  // `on` becomes true when the firewall is enabled.
  FW_ERROR_CODE IsFirewallOn(bool& on);
  // `enabled` becomes true only when the program is listed and enabled; a
  // program not in the list gives FW_NOERROR with false.
  FW_ERROR_CODE IsAppEnabled(const std::wstring& path, bool& enabled);
  // Nothing is done for a program listed and enabled already.
  FW_ERROR_CODE AddApp(const std::wstring& path, const std::wstring& name);
  // Removes the program only when it is listed and enabled.
  FW_ERROR_CODE RemoveApp(const std::wstring& path);
  // `notAllowed` is true before anything is read, so a failure leaves it true.
  FW_ERROR_CODE GetExceptionsNotAllowed(bool& notAllowed);
  FW_ERROR_CODE SetExceptionsNotAllowed(bool notAllowed);

 private:
  FirewallBackend& backend_;
  std::shared_ptr<FirewallProfile> profile_;
};

// What the start step leaves for the exit step.
struct FirewallSession {
  bool firewallExceptionAdded = false;
  bool exceptionsWereDisallowed = false;
};

// Start step: only when `isXpSp2`. With the firewall on: remembers and lifts
// the exceptions-not-allowed setting, sets firewallExceptionAdded and adds
// `modulePath` as kFirewallApplicationName. Results are not examined.
void OpenFirewallExceptionAtStart(bool isXpSp2, FirewallBackend& backend,
                                  const std::wstring& modulePath, FirewallSession& session);
// Exit step: when firewallExceptionAdded, removes `modulePath` and, when
// exceptionsWereDisallowed, forbids exceptions again.
void CloseFirewallExceptionAtExit(FirewallBackend& backend, const std::wstring& modulePath,
                                  const FirewallSession& session);

}  // namespace hostnet
