// The wizard on a PC and a print server that meet on a network of their own,
// in network namespaces made for the test, with this system's real network
// side (interfaces, ping) and broadcasts as a user's LAN carries them:
//
//   PC namespace:            pc0 10.232.0.1/24
//   print server namespace:  ps0 10.232.0.11/24, a test print server on port 34444
//   other host namespace:    oh0 10.232.0.50/24 (answers ping)
//   bridge namespace:        br0 joining the three veth peers
//
// Broadcasts stay inside these namespaces; everything is removed at the end.
// Needs root; skipped otherwise.
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTest>
#include <device/svpjlut.h>
#include <hostnet/linux_host_network.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard/file_dialog_service.h"
#include "wizard/message_service.h"
#include "wizard/process_launcher.h"
#include "wizard/property_page.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"
#include "wizard/worker_runner.h"
#include "wizard_fixture.h"  // WaitUntil

namespace {

constexpr double kScale = 0.05;
constexpr const char* kId = "GP0A1B2C";

int Run(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Ip(std::vector<std::string> args) {
  args.insert(args.begin(), "ip");
  return Run(args) == 0;
}

bool EnterNamespace(const std::string& name) {
  const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool entered = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return entered;
}

class WizardNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    const std::string tag = std::to_string(getpid());
    pc_ = "svz-pc-" + tag;
    ps_ = "svz-ps-" + tag;
    other_ = "svz-oh-" + tag;
    bridge_ = "svz-br-" + tag;
    for (const std::string* ns : {&pc_, &ps_, &other_, &bridge_}) {
      if (!Ip({"netns", "add", *ns})) GTEST_SKIP() << "`ip netns add` failed";
      made_.push_back(*ns);
      Ip({"-n", *ns, "link", "set", "lo", "up"});
    }
    ASSERT_TRUE(Ip({"-n", bridge_, "link", "add", "br0", "type", "bridge"}));
    ASSERT_TRUE(Ip({"-n", bridge_, "link", "set", "br0", "up"}));
    const struct { std::string ns, name, address; } hosts[] = {
        {pc_, "pc0", "10.232.0.1/24"}, {ps_, "ps0", "10.232.0.11/24"}, {other_, "oh0", "10.232.0.50/24"}};
    int i = 0;
    for (const auto& host : hosts) {
      const std::string peer = "bp" + std::to_string(i++);
      ASSERT_TRUE(Ip({"link", "add", host.name, "netns", host.ns, "type", "veth", "peer", "name",
                      peer, "netns", bridge_}));
      ASSERT_TRUE(Ip({"-n", bridge_, "link", "set", peer, "master", "br0"}));
      ASSERT_TRUE(Ip({"-n", bridge_, "link", "set", peer, "up"}));
      ASSERT_TRUE(Ip({"-n", host.ns, "addr", "add", host.address, "broadcast", "10.232.0.255", "dev", host.name}));
      ASSERT_TRUE(Ip({"-n", host.ns, "link", "set", host.name, "up"}));
      // Broadcasts to 255.255.255.255 leave through the one interface.
      ASSERT_TRUE(Ip({"-n", host.ns, "route", "add", "default", "dev", host.name}));
    }

    // The print server's socket is made in its namespace by a thread that
    // entered it; its receiving thread starts from there too.
    sim_ = std::make_unique<qvrsim::Simulator>("0.0.0.0", qvrsim::kDevicePort);
    sim_->setTimingScale(kScale);
    auto server = qvrsim::DeviceSetup::make(kId, "Office PS");
    server.settings["4000"] = "10.232.0.11";
    server.printers[0].present = true;
    server.printers[0].model = "EPSON Stylus C88+";
    server.survey = {{"HomeNet", "0013f7a1b2c4", "6", "0", "2", "82", "home-passphrase"}};
    server.dhcp.offeredAddress = "10.232.0.120";
    ASSERT_TRUE(sim_->addDevice(server));
    bool started = false;
    std::thread([&] { started = EnterNamespace(ps_) && sim_->start(); }).join();
    ASSERT_TRUE(started);

    // This thread, and every worker it starts, is the PC from here on.
    home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(home_, 0);
    ASSERT_TRUE(EnterNamespace(pc_));
    PsiSettings settings;  // the device's port and broadcast; the PC's own interfaces
    settings.timingScale = kScale;
    PSISetSettings(settings);
    ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);

    hostnet::LinuxHostNetworkOptions options;
    options.timingScale = kScale;
    host_ = std::make_unique<hostnet::LinuxHostNetwork>(options);
    MakePageStyle(state_);
    services_.messages = &messages_;
    services_.fileDialog = &fileDialog_;
    services_.programs = &programs_;
    services_.host = host_.get();
    services_.printers = &printers_;
    services_.programPath = "/opt/skyvale/bin/skyvale";
  }

  void TearDown() override {
    sheet_.reset();
    PSICleanup();
    PSISetSettings(PsiSettings{});
    if (sim_) sim_->stop();
    if (home_ >= 0) {
      setns(home_, CLONE_NEWNET);
      close(home_);
    }
    for (const std::string& ns : made_) Ip({"netns", "delete", ns});
  }

  void Open() {
    sheet_ = BuildWizardSheet(WizardContext{state_, services_});
    sheet_->show();
  }
  int CurrentDialog() const { return sheet_->GetActivePage()->DialogId(); }
  bool Next() {
    QPushButton* next = sheet_->NextButton();
    if (!next->isVisible() || !next->isEnabled()) return false;
    QTest::mouseClick(next, Qt::LeftButton);
    return true;
  }
  bool Idle() { return !WorkerRunner::AnyRunning() && sheet_->WizardButtons() != 0; }
  template <class T>
  T* Control(int id) const {
    return sheet_->GetActivePage()->findChild<T*>(QString::number(id));
  }

  // Walks the first-time path from the first page up to the verification
  // page and waits for its outcome.
  void WalkFirstTimeToVerification() {
    Open();
    for (int step = 0; step < 15 && CurrentDialog() != kDialogVerify; ++step) {
      QApplication::processEvents();  // work a page posts to itself on activation starts
      ASSERT_TRUE(WaitUntil([&] { return Idle(); }, std::chrono::seconds(60)));
      const int dialog = CurrentDialog();
      if (dialog == kDialogNetwork) {
        auto* list = Control<QTreeWidget>(1006);
        const auto rows = list->findItems("HomeNet", Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1) << messages_.Last().text.toStdString();
        list->clearSelection();
        rows[0]->setSelected(true);
      }
      if (dialog == kDialogSecurity) QTest::keyClicks(Control<QLineEdit>(1095), "home-passphrase");
      ASSERT_TRUE(Next()) << "on " << dialog;
      ASSERT_TRUE(WaitUntil([&] { return CurrentDialog() != dialog; }, std::chrono::seconds(60)))
          << "stuck on " << dialog << ": " << messages_.Last().text.toStdString();
    }
    ASSERT_EQ(CurrentDialog(), kDialogVerify);
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }, std::chrono::seconds(60)));
  }

  std::string pc_, ps_, other_, bridge_;
  std::vector<std::string> made_;
  int home_ = -1;
  std::unique_ptr<qvrsim::Simulator> sim_;
  std::unique_ptr<hostnet::HostNetwork> host_;
  WizardState state_;
  WizardServices services_;
  RecordingMessageService messages_;
  FixedFileDialogService fileDialog_;
  RecordingStarter programs_;
  PrinterQuery printers_{false};
  std::unique_ptr<CPropertySheetEx2> sheet_;
};

TEST_F(WizardNetns, shouldFindThePrintServerByBroadcastAndReadItsPrinters) {
  Open();
  // 146, 147 (a print server set up before), 148: the search.
  ASSERT_TRUE(Next());
  sheet_->GetActivePage()->findChild<QRadioButton*>(QStringLiteral("1008"))->click();
  ASSERT_TRUE(Next());
  ASSERT_EQ(CurrentDialog(), kDialogDetect);
  ASSERT_TRUE(Next());
  ASSERT_TRUE(WaitUntil([&] { return Idle() && CurrentDialog() != kDialogDetect; },
                        std::chrono::seconds(30)))
      << messages_.Last().text.toStdString();
  EXPECT_EQ(CurrentDialog(), kDialogUpdate);
  EXPECT_EQ(state_.selectedDeviceId, kId);
  EXPECT_EQ(state_.selectedAddress, "10.232.0.11");
  // The search went out as a broadcast from the PC's own address.
  const auto requests = sim_->requests(kId);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().command, "9007");
  EXPECT_EQ(requests.front().sourceAddress, "10.232.0.1");

  // 152 (add a printer), 164: the printer queries and the settings read.
  ASSERT_TRUE(Next());
  ASSERT_EQ(CurrentDialog(), kDialogAddPrinter);
  ASSERT_TRUE(Next());
  ASSERT_EQ(CurrentDialog(), kDialogPrinters) << messages_.Last().text.toStdString();
  EXPECT_EQ(state_.printerModel[0], "EPSON Stylus C88+");
  EXPECT_EQ(state_.deviceConfig.serverName, "Office PS");
  EXPECT_EQ(state_.deviceConfig.ipAddress, "10.232.0.11");
  EXPECT_EQ(messages_.Count(), 0);
}

TEST_F(WizardNetns, shouldSetUpThePrintServerOnTheFirstTimePathWithTheRealPing) {
  WalkFirstTimeToVerification();
  // Nobody answers at the address the print server obtained: it is written.
  EXPECT_EQ(Control<QLabel>(1036)->text(), "Successful") << messages_.Last().text.toStdString();
  EXPECT_EQ(sheet_->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
  EXPECT_EQ(messages_.Count(), 0) << messages_.Last().text.toStdString();
  EXPECT_EQ(state_.selectedAddress, "10.232.0.120");
  EXPECT_EQ(*sim_->setting(kId, "7000"), "HomeNet");
  EXPECT_EQ(*sim_->setting(kId, "4000"), "10.232.0.120");
  EXPECT_EQ(*sim_->setting(kId, "4020"), "Disable");
}

TEST_F(WizardNetns, shouldRefuseAnAddressAnotherHostAnswersAt) {
  // The DHCP server hands out the address the other host holds.
  ASSERT_TRUE(sim_->updateDevice(kId, [](qvrsim::DeviceSetup& server) {
    server.dhcp.offeredAddress = "10.232.0.50";
  }));
  WalkFirstTimeToVerification();
  EXPECT_EQ(Control<QLabel>(1036)->text(), "Failed");
  EXPECT_EQ(sheet_->WizardButtons(), PSWIZB_BACK);
  ASSERT_EQ(messages_.Count(), 1);
  EXPECT_EQ(messages_.Last().text, LoadResourceString(126));
  // Nothing of the address group was written.
  EXPECT_NE(*sim_->setting(kId, "4020"), "Disable");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
