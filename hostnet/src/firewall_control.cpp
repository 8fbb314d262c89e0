#include "hostnet/firewall_control.h"

namespace hostnet {
namespace {

// The firewall takes counted strings; a text holding a NUL character would
// reach it cut short, naming another program than the one meant.
bool PassesWhole(const std::wstring& text) {
  return !text.empty() && text.find(L'\0') == std::wstring::npos;
}

}  // namespace

FW_ERROR_CODE FirewallControl::Initialize() {
  if (profile_) return FW_ERR_WRONG_STATE;
  FW_ERROR_CODE failure = FW_ERR_CREATE_MANAGER;
  auto profile = backend_.OpenCurrentProfile(failure);
  if (!profile) return failure == FW_NOERROR ? FW_ERR_CURRENT_PROFILE : failure;
  profile_ = std::move(profile);
  return FW_NOERROR;
}

FW_ERROR_CODE FirewallControl::Uninitialize() {
  profile_.reset();
  return FW_NOERROR;
}

FW_ERROR_CODE FirewallControl::IsFirewallOn(bool& on) {
  on = false;
  if (!profile_) return FW_ERR_WRONG_STATE;
  bool enabled = false;
  if (!profile_->GetFirewallEnabled(enabled)) return FW_ERR_FIREWALL_ENABLED;
  on = enabled;
  return FW_NOERROR;
}

FW_ERROR_CODE FirewallControl::IsAppEnabled(const std::wstring& path, bool& enabled) {
  enabled = false;
  if (!profile_) return FW_ERR_WRONG_STATE;
  if (path.empty()) return FW_ERR_MISSING_ARGUMENT;
  auto apps = profile_->GetAuthorizedApplications();
  if (!apps) return FW_ERR_AUTHORIZED_APPLICATIONS;
  if (!PassesWhole(path)) return FW_ERR_STRING;
  if (!apps->Contains(path)) return FW_NOERROR;
  bool value = false;
  if (!apps->GetEnabled(path, value)) return FW_ERR_APP_ENABLED;
  enabled = value;
  return FW_NOERROR;
}

FW_ERROR_CODE FirewallControl::AddApp(const std::wstring& path, const std::wstring& name) {
  if (!profile_) return FW_ERR_WRONG_STATE;
  if (path.empty() || name.empty()) return FW_ERR_MISSING_ARGUMENT;
  bool enabled = false;
  if (const auto code = IsAppEnabled(path, enabled); code != FW_NOERROR) return code;
  if (enabled) return FW_NOERROR;
  auto apps = profile_->GetAuthorizedApplications();
  if (!apps) return FW_ERR_AUTHORIZED_APPLICATIONS;
  auto entry = backend_.CreateApplicationEntry();
  if (!entry) return FW_ERR_CREATE_APPLICATION;
  if (!PassesWhole(path)) return FW_ERR_STRING;
  if (!entry->PutProcessImageFileName(path)) return FW_ERR_PUT_IMAGE_FILE_NAME;
  if (!PassesWhole(name)) return FW_ERR_STRING;
  if (!entry->PutName(name)) return FW_ERR_PUT_NAME;
  if (!apps->Add(*entry)) return FW_ERR_ADD;
  return FW_NOERROR;
}

FW_ERROR_CODE FirewallControl::RemoveApp(const std::wstring& path) {
  if (!profile_) return FW_ERR_WRONG_STATE;
  if (path.empty()) return FW_ERR_MISSING_ARGUMENT;
  bool enabled = false;
  if (const auto code = IsAppEnabled(path, enabled); code != FW_NOERROR) return code;
  if (!enabled) return FW_NOERROR;  // absent, or present but disabled: left as it is
  auto apps = profile_->GetAuthorizedApplications();
  if (!apps) return FW_ERR_AUTHORIZED_APPLICATIONS;
  if (!PassesWhole(path)) return FW_ERR_STRING;
  if (!apps->Remove(path)) return FW_ERR_REMOVE;
  return FW_NOERROR;
}

FW_ERROR_CODE FirewallControl::GetExceptionsNotAllowed(bool& notAllowed) {
  notAllowed = true;
  if (!profile_) return FW_ERR_WRONG_STATE;
  bool value = false;
  if (!profile_->GetExceptionsNotAllowed(value)) return FW_ERR_EXCEPTIONS_NOT_ALLOWED;
  notAllowed = value;
  return FW_NOERROR;
}

FW_ERROR_CODE FirewallControl::SetExceptionsNotAllowed(bool notAllowed) {
  if (!profile_) return FW_ERR_WRONG_STATE;
  if (!profile_->PutExceptionsNotAllowed(notAllowed)) return FW_ERR_EXCEPTIONS_NOT_ALLOWED;
  return FW_NOERROR;
}

void OpenFirewallExceptionAtStart(bool isXpSp2, FirewallBackend& backend, const std::wstring& modulePath,
                                  FirewallSession& session) {
  if (!isXpSp2) return;
  FirewallControl control(backend);
  control.Initialize();
  bool on = false;
  control.IsFirewallOn(on);
  if (on) {
    bool disallowed = true;
    control.GetExceptionsNotAllowed(disallowed);
    session.exceptionsWereDisallowed = disallowed;
    if (disallowed) control.SetExceptionsNotAllowed(false);
    // Set before adding: an entry that was there already is still taken away at exit.
    session.firewallExceptionAdded = true;
    control.AddApp(modulePath, kFirewallApplicationName);
  }
  control.Uninitialize();
}

void CloseFirewallExceptionAtExit(FirewallBackend& backend, const std::wstring& modulePath,
                                  const FirewallSession& session) {
  if (!session.firewallExceptionAdded) return;
  FirewallControl control(backend);
  control.Initialize();
  control.RemoveApp(modulePath);
  if (session.exceptionsWereDisallowed) control.SetExceptionsNotAllowed(true);
  control.Uninitialize();
}

}  // namespace hostnet
