#include "hostnet/firewall_control.h"

#include <gtest/gtest.h>

#include "hostnet/fake_firewall.h"

namespace hostnet {
namespace {

const std::wstring kPath = L"C:\\Program Files\\Skyvale\\Skyvale.exe";

class FirewallControlTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(fw.liveObjects, 0) << "a firewall object was not released"; }
  FakeFirewall fw;
};

TEST_F(FirewallControlTest, shouldRefuseEveryOperationWithoutAProfile) {
  FirewallControl control(fw);
  bool flag = true;
  EXPECT_EQ(control.IsFirewallOn(flag), FW_ERR_WRONG_STATE);
  EXPECT_FALSE(flag);
  flag = true;
  EXPECT_EQ(control.IsAppEnabled(kPath, flag), FW_ERR_WRONG_STATE);
  EXPECT_FALSE(flag);
  EXPECT_EQ(control.AddApp(kPath, kFirewallApplicationName), FW_ERR_WRONG_STATE);
  EXPECT_EQ(control.RemoveApp(kPath), FW_ERR_WRONG_STATE);
  flag = false;
  EXPECT_EQ(control.GetExceptionsNotAllowed(flag), FW_ERR_WRONG_STATE);
  EXPECT_TRUE(flag);
  EXPECT_EQ(control.SetExceptionsNotAllowed(false), FW_ERR_WRONG_STATE);
  EXPECT_EQ(control.Uninitialize(), FW_NOERROR);
}

TEST_F(FirewallControlTest, shouldKeepItsProfileWhenInitialisedTwice) {
  FirewallControl control(fw);
  ASSERT_EQ(control.Initialize(), FW_NOERROR);
  EXPECT_EQ(control.Initialize(), FW_ERR_WRONG_STATE);
  EXPECT_EQ(fw.profilesOpened, 1);
  bool on = false;
  EXPECT_EQ(control.IsFirewallOn(on), FW_NOERROR);
  EXPECT_TRUE(on);
  control.Uninitialize();
  EXPECT_FALSE(control.HasProfile());
}

TEST_F(FirewallControlTest, shouldReportTheStepAtWhichOpeningFailed) {
  for (const auto step : {FW_ERR_CREATE_MANAGER, FW_ERR_LOCAL_POLICY, FW_ERR_CURRENT_PROFILE}) {
    FakeFirewall broken;
    broken.failing = {step};
    FirewallControl control(broken);
    EXPECT_EQ(control.Initialize(), step);
    EXPECT_FALSE(control.HasProfile());
  }
}

TEST_F(FirewallControlTest, shouldAddAndRemoveTheApplication) {
  FirewallControl control(fw);
  ASSERT_EQ(control.Initialize(), FW_NOERROR);
  bool enabled = true;
  EXPECT_EQ(control.IsAppEnabled(kPath, enabled), FW_NOERROR);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(control.RemoveApp(kPath), FW_NOERROR);  // not listed: nothing changes
  EXPECT_EQ(fw.removeCalls, 0);

  EXPECT_EQ(control.AddApp(kPath, kFirewallApplicationName), FW_NOERROR);
  ASSERT_EQ(fw.apps.count(kPath), 1u);
  EXPECT_EQ(fw.apps[kPath].name, L"Orvane-QVR4210-Skyvale");
  EXPECT_EQ(control.IsAppEnabled(kPath, enabled), FW_NOERROR);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(control.AddApp(kPath, L"Other name"), FW_NOERROR);  // already enabled: nothing done
  EXPECT_EQ(fw.addCalls, 1);

  EXPECT_EQ(control.RemoveApp(kPath), FW_NOERROR);
  EXPECT_EQ(fw.apps.count(kPath), 0u);
  control.Uninitialize();
}

TEST_F(FirewallControlTest, shouldLeaveADisabledEntryAlone) {
  fw.apps[kPath] = {L"User's own", false};
  FirewallControl control(fw);
  control.Initialize();
  EXPECT_EQ(control.RemoveApp(kPath), FW_NOERROR);
  EXPECT_EQ(fw.apps.count(kPath), 1u);
  EXPECT_EQ(fw.removeCalls, 0);
  // Adding re-adds it (enabled) under our name.
  EXPECT_EQ(control.AddApp(kPath, kFirewallApplicationName), FW_NOERROR);
  EXPECT_TRUE(fw.apps[kPath].enabled);
}

TEST_F(FirewallControlTest, shouldReturnTheCodeOfTheFailingStep) {
  struct Case {
    FW_ERROR_CODE failing;
    bool listed;  // the program is in the list (enabled) beforehand
    FW_ERROR_CODE add;
    FW_ERROR_CODE remove;
  };
  const Case cases[] = {
      {FW_ERR_AUTHORIZED_APPLICATIONS, false, FW_ERR_AUTHORIZED_APPLICATIONS, FW_ERR_AUTHORIZED_APPLICATIONS},
      {FW_ERR_APP_ENABLED, true, FW_ERR_APP_ENABLED, FW_ERR_APP_ENABLED},
      {FW_ERR_CREATE_APPLICATION, false, FW_ERR_CREATE_APPLICATION, FW_NOERROR},
      {FW_ERR_PUT_IMAGE_FILE_NAME, false, FW_ERR_PUT_IMAGE_FILE_NAME, FW_NOERROR},
      {FW_ERR_PUT_NAME, false, FW_ERR_PUT_NAME, FW_NOERROR},
      {FW_ERR_ADD, false, FW_ERR_ADD, FW_NOERROR},
      {FW_ERR_REMOVE, true, FW_NOERROR, FW_ERR_REMOVE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    FakeFirewall local;
    if (c.listed) local.apps[kPath] = {L"x", true};
    local.failing = {c.failing};
    {
      FirewallControl control(local);
      ASSERT_EQ(control.Initialize(), FW_NOERROR);
      EXPECT_EQ(control.AddApp(kPath, kFirewallApplicationName), c.add);
      EXPECT_EQ(control.RemoveApp(kPath), c.remove);
    }
    EXPECT_EQ(local.liveObjects, 0);
  }
}

TEST_F(FirewallControlTest, shouldCheckArgumentsAndTextsThatWouldArriveCut) {
  FirewallControl control(fw);
  control.Initialize();
  bool enabled = false;
  EXPECT_EQ(control.IsAppEnabled(L"", enabled), FW_ERR_MISSING_ARGUMENT);
  EXPECT_EQ(control.AddApp(kPath, L""), FW_ERR_MISSING_ARGUMENT);
  EXPECT_EQ(control.AddApp(L"", kFirewallApplicationName), FW_ERR_MISSING_ARGUMENT);
  EXPECT_EQ(control.RemoveApp(L""), FW_ERR_MISSING_ARGUMENT);
  const std::wstring cut(L"C:\\a.exe\0C:\\b.exe", 17);
  EXPECT_EQ(control.AddApp(cut, kFirewallApplicationName), FW_ERR_STRING);
  EXPECT_EQ(control.AddApp(kPath, std::wstring(L"na\0me", 5)), FW_ERR_STRING);
  EXPECT_TRUE(fw.apps.empty());
}

TEST_F(FirewallControlTest, shouldReadExceptionsNotAllowedAsTrueWhenItCannotBeRead) {
  FirewallControl control(fw);
  control.Initialize();
  bool notAllowed = true;
  EXPECT_EQ(control.GetExceptionsNotAllowed(notAllowed), FW_NOERROR);
  EXPECT_FALSE(notAllowed);
  EXPECT_EQ(control.SetExceptionsNotAllowed(true), FW_NOERROR);
  EXPECT_TRUE(fw.exceptionsNotAllowed);
  fw.failing = {FW_ERR_EXCEPTIONS_NOT_ALLOWED};
  notAllowed = false;
  EXPECT_EQ(control.GetExceptionsNotAllowed(notAllowed), FW_ERR_EXCEPTIONS_NOT_ALLOWED);
  EXPECT_TRUE(notAllowed);
  EXPECT_EQ(control.SetExceptionsNotAllowed(false), FW_ERR_EXCEPTIONS_NOT_ALLOWED);
}

// --- the application's start and exit steps ---

struct StepCase {
  const char* what;
  bool xpSp2;
  bool firewallOn;
  bool exceptionsNotAllowed;
  bool listedBefore;
  bool listedDuringRun;
  bool listedAfter;
  bool notAllowedDuringRun;
};

TEST(FirewallStepsTest, shouldOpenAndCloseTheExceptionAsTheSystemRequires) {
  const StepCase cases[] = {
      {"not XP SP2", false, true, false, false, false, false, false},
      {"XP SP2, firewall off", true, false, true, false, false, false, true},
      {"firewall on, exceptions allowed", true, true, false, false, true, false, false},
      {"firewall on, exceptions forbidden", true, true, true, false, true, false, false},
      {"already listed and enabled", true, true, false, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFirewall fw;
    fw.firewallEnabled = c.firewallOn;
    fw.exceptionsNotAllowed = c.exceptionsNotAllowed;
    if (c.listedBefore) fw.apps[kPath] = {L"earlier", true};
    FirewallSession session;
    OpenFirewallExceptionAtStart(c.xpSp2, fw, kPath, session);
    EXPECT_EQ(fw.apps.count(kPath) == 1, c.listedDuringRun);
    EXPECT_EQ(fw.exceptionsNotAllowed, c.notAllowedDuringRun);
    EXPECT_EQ(fw.liveObjects, 0);
    CloseFirewallExceptionAtExit(fw, kPath, session);
    EXPECT_EQ(fw.apps.count(kPath) == 1, c.listedAfter);
    EXPECT_EQ(fw.exceptionsNotAllowed, c.exceptionsNotAllowed) << "the setting is as the user had it";
    EXPECT_EQ(fw.liveObjects, 0);
    if (!c.xpSp2) {
      EXPECT_EQ(fw.profilesOpened, 0);
    }
    if (c.xpSp2 && !c.firewallOn) {
      EXPECT_EQ(fw.profilesOpened, 1) << "nothing to take back at exit";
      EXPECT_EQ(fw.exceptionsWrites, 0);
    }
    if (c.firewallOn && !c.exceptionsNotAllowed) {
      EXPECT_EQ(fw.exceptionsWrites, 0);
    }
  }
}

TEST(FirewallStepsTest, shouldForbidExceptionsAtExitWhenTheSettingCouldNotBeRead) {
  FakeFirewall fw;
  fw.failing = {FW_ERR_EXCEPTIONS_NOT_ALLOWED};
  FirewallSession session;
  OpenFirewallExceptionAtStart(true, fw, kPath, session);
  EXPECT_TRUE(session.exceptionsWereDisallowed);
  EXPECT_TRUE(session.firewallExceptionAdded);
  fw.failing.clear();
  CloseFirewallExceptionAtExit(fw, kPath, session);
  EXPECT_TRUE(fw.exceptionsNotAllowed);
}

TEST(FirewallStepsTest, shouldStillTryToRemoveAtExitWhenAddingFailed) {
  FakeFirewall fw;
  fw.failing = {FW_ERR_ADD};
  FirewallSession session;
  OpenFirewallExceptionAtStart(true, fw, kPath, session);
  EXPECT_TRUE(session.firewallExceptionAdded);
  EXPECT_TRUE(fw.apps.empty());
  fw.failing.clear();
  fw.apps[kPath] = {L"someone added it meanwhile", true};
  CloseFirewallExceptionAtExit(fw, kPath, session);
  EXPECT_TRUE(fw.apps.empty());
}

TEST(FirewallStepsTest, shouldChangeNothingOnLinux) {
  NoFirewallBackend none;
  FirewallControl control(none);
  EXPECT_EQ(control.Initialize(), FW_ERR_CREATE_MANAGER);
  FirewallSession session;
  OpenFirewallExceptionAtStart(true, none, kPath, session);
  EXPECT_FALSE(session.firewallExceptionAdded);
}

}  // namespace
}  // namespace hostnet
