// How long the wizard's window thread goes without handling an event while a
// page talks to the print server (goal: under 50 ms on every page).
//
// Each case opens the real sheet offscreen against a test print server on
// loopback, starts one page's device work as a user would (Next, Refresh or
// the page's activation) and, until the work has ended, records the longest
// gap between two runs of a zero-interval timer: that timer runs whenever the
// window thread is free, so its longest gap is the longest time a paint, a
// click or a second wizard's question would have waited. The timing scale is
// 0.1, so a page's fixed waits shrink but each exchange still crosses the
// sockets and the worker threads as it does for a user.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <device/device_commands.h>
#include <device/svpjlut.h>
#include <hostnet/fake_host_network.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>
#include <resources/dialog_templates.h>

#include "wizard/file_dialog_service.h"
#include "wizard/message_service.h"
#include "wizard/process_launcher.h"
#include "wizard/property_page.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"
#include "wizard/worker_runner.h"

namespace {

constexpr double kScale = 0.1;
constexpr const char* kId = "GP1A2B3C";

// One wizard with its services and a test print server, for one case.
struct Wizard {
  Wizard() {
    sim.setTimingScale(kScale);
    auto server = qvrsim::DeviceSetup::make(kId, "Office PS");
    server.printers[0].present = true;
    server.printers[0].model = "EPSON Stylus C88+";
    server.survey = {{"HomeNet", "0013f7a1b2c4", "6", "0", "2", "82", "home-passphrase"},
                     {"CafeGuest", "00904c5e6f70", "11", "0", "0", "47", ""}};
    server.dhcp.offeredAddress = "192.168.1.120";
    sim.addDevice(server);
    sim.start();
    PsiSettings settings;
    settings.udpPort = sim.port();
    settings.broadcastAddress = "127.0.0.1";
    settings.localAddresses = {"127.0.0.1"};
    settings.timingScale = kScale;
    PSISetSettings(settings);
    PSIInit(TRANSPORT_IP, 20);
    MakePageStyle(state);
    services.messages = &messages;
    services.fileDialog = &fileDialog;
    services.programs = &programs;
    hostnet::AdapterInfo pc;
    pc.name = "eth0";
    pc.ipAddress = "192.168.1.10";
    pc.ipMask = "255.255.255.0";
    host.SetAdapters({pc});
    services.host = &host;
    services.printers = &printers;
    services.programPath = "/opt/skyvale/bin/skyvale";
  }
  ~Wizard() {
    sheet.reset();
    PSICleanup();
    sim.stop();
  }
  // Finds the print server as detection would and selects it.
  void Connect() {
    ListPrintServers(state.foundIds, state.foundNames, state.foundAddresses, state.foundModels);
    state.selectedDeviceId = kId;
    state.selectedAddress = "127.0.0.1";
  }
  void OpenAt(int index) {
    sheet = BuildWizardSheet(WizardContext{state, services});
    sheet->show();
    sheet->SetActivePage(index);
  }

  qvrsim::Simulator sim{"127.0.0.1", 0};
  WizardState state;
  WizardServices services;
  RecordingMessageService messages;
  FixedFileDialogService fileDialog;
  RecordingStarter programs;
  hostnet::FakeHostNetwork host;
  PrinterQuery printers{false};
  std::unique_ptr<CPropertySheetEx2> sheet;
};

struct Gaps {
  double longestMs = 0;
  double workMs = 0;
};

// Runs `start` (which begins the page's work) and measures until `done`.
Gaps MeasureWhile(const std::function<void()>& start, const std::function<bool()>& done) {
  Gaps gaps;
  QElapsedTimer total, sinceLast;
  QTimer idle;
  idle.setInterval(0);
  QObject::connect(&idle, &QTimer::timeout, [&] {
    gaps.longestMs = std::max(gaps.longestMs, sinceLast.nsecsElapsed() / 1e6);
    sinceLast.restart();
  });
  total.start();
  sinceLast.start();
  idle.start();
  // A page that waits in a local event loop (printer queries) returns from
  // `start` only when its work has ended; the timer runs inside that loop.
  start();
  while (!done()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  gaps.workMs = total.nsecsElapsed() / 1e6;
  return gaps;
}

void Report(benchmark::State& state, const Gaps& gaps) {
  state.counters["longest_gap_ms"] = gaps.longestMs;
  state.counters["work_ms"] = gaps.workMs;
  if (gaps.longestMs >= 50) state.SetLabel("over the 50 ms goal");
}

bool WorkerIdle(Wizard& w) { return !WorkerRunner::AnyRunning() && w.sheet->WizardButtons() != 0; }

void BM_DetectionPageSearch(benchmark::State& state) {
  for (auto _ : state) {
    Wizard w;
    w.OpenAt(kIndexDetect);
    Report(state, MeasureWhile([&] { w.sheet->PressNext(); },
                               [&] { return w.sheet->GetActiveIndex() != kIndexDetect && WorkerIdle(w); }));
  }
}

void BM_ServerListPageRefresh(benchmark::State& state) {
  for (auto _ : state) {
    Wizard w;
    w.Connect();
    w.OpenAt(kIndexServerList);
    auto* refresh = w.sheet->GetActivePage()->findChild<QPushButton*>(QStringLiteral("1041"));
    Report(state, MeasureWhile([&] { refresh->click(); },
                               [&] { return WorkerIdle(w) && refresh->isEnabled(); }));
  }
}

// The printer queries of one connection page, started with Next.
void PrinterQueries(benchmark::State& state, int index, bool addPrinter) {
  for (auto _ : state) {
    Wizard w;
    w.Connect();
    w.state.addPrinter = addPrinter;
    w.OpenAt(index);
    Report(state, MeasureWhile([&] { w.sheet->PressNext(); },
                               [&] { return w.sheet->GetActiveIndex() != index; }));
  }
}
void BM_PrinterConnectionPageQueries(benchmark::State& state) {
  PrinterQueries(state, kIndexConnectPrinter, true);
}
void BM_UpdateChoicePageQueries(benchmark::State& state) {
  PrinterQueries(state, kIndexUpdate, false);
}
void BM_AddPrinterPageQueriesAndSettings(benchmark::State& state) {
  PrinterQueries(state, kIndexAddPrinter, true);
}

void BM_WirelessNetworkPageSurvey(benchmark::State& state) {
  for (auto _ : state) {
    Wizard w;
    w.Connect();
    Report(state, MeasureWhile([&] { w.OpenAt(kIndexNetwork); },
                               [&] {
                                 auto* list = w.sheet->GetActivePage()->findChild<QTreeWidget*>(
                                     QStringLiteral("1006"));
                                 return WorkerIdle(w) && list->topLevelItemCount() > 0;
                               }));
  }
}

void BM_SecurityPageSave(benchmark::State& state) {
  for (auto _ : state) {
    Wizard w;
    w.Connect();
    w.state.deviceConfig.ssid = "CafeGuest";  // open: the link comes up
    w.OpenAt(kIndexSecurity);
    Report(state, MeasureWhile([&] { w.sheet->PressNext(); },
                               [&] { return w.sheet->GetActiveIndex() == kIndexAddress && WorkerIdle(w); }));
  }
}

void BM_AddressPageRetry(benchmark::State& state) {
  for (auto _ : state) {
    Wizard w;
    w.Connect();
    // Joined, but no address yet while a DHCP server was seen: Retry is offered.
    w.state.deviceConfig.ssid = "CafeGuest";
    WriteWirelessConfig(kId, w.state.deviceConfig);
    w.state.deviceConfig.ipAddress = "0.0.0.0";
    w.state.addressPending = true;
    w.OpenAt(kIndexAddress);
    auto* retry = w.sheet->GetActivePage()->findChild<QPushButton*>(QStringLiteral("1067"));
    QApplication::processEvents();  // the posted hint
    Report(state, MeasureWhile([&] { retry->click(); }, [&] { return retry->isEnabled(); }));
  }
}

void BM_VerificationPageCheckAndWrite(benchmark::State& state) {
  for (auto _ : state) {
    Wizard w;
    w.Connect();
    w.state.wirelessSaved = true;
    w.state.deviceConfig.ipAddress = "192.168.1.120";
    w.state.deviceConfig.subnetMask = "255.255.255.0";
    Report(state, MeasureWhile([&] { w.OpenAt(kIndexVerify); }, [&] { return WorkerIdle(w); }));
  }
}

BENCHMARK(BM_DetectionPageSearch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerListPageRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrinterConnectionPageQueries)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateChoicePageQueries)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddPrinterPageQueriesAndSettings)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WirelessNetworkPageSurvey)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecurityPageSave)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddressPageRetry)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerificationPageCheckAndWrite)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
