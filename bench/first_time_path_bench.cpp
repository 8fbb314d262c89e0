// The first-time path at real timing (scale 1.0) against a test print server
// on loopback, page by page, beside the waits the pages are required to make
// (goal: the whole path within their sum + 2 s), and the CPU time the
// wizard's process spends meanwhile (goal: close to nothing: it waits, it
// does not spin).
//
// A page's required time is its fixed waits up to the first tick of its
// timer after them (the page only sees its worker end at a tick, and the work
// always takes a little more than its waits), plus its end pause:
//   detection   discovery sends three times a second apart and listens 12 s
//               after the last answer; 2000 ms ticks; 500 ms pause
//   survey      8000 ms after "9107:"; 350 ms ticks
//   save        5000 ms after "9201:", one link question, 1000 + 8000 + 7000 ms
//               of the address pass; 3000 ms ticks; 500 ms pause
//   verification 5000 ms after "9201:"; 1500 ms ticks
// The test print server's own times (joining 4 s, a DHCP answer 2 s) fall
// inside those waits.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>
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

// The first tick of a `tick`-second timer after `seconds`.
double FirstTickAfter(double seconds, double tick) { return (std::floor(seconds / tick) + 1) * tick; }

// Required seconds per page of the path that waits.
const double kDetection = FirstTickAfter(2.0 + 12.0, 2.0) + 0.5;
const double kSurvey = FirstTickAfter(8.0, 0.35);
const double kSave = FirstTickAfter(5.0 + 1.0 + 8.0 + 7.0, 3.0) + 0.5;
const double kVerification = FirstTickAfter(5.0, 1.5);

// Lets the window thread wait for `ms` without spinning.
void Idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_FirstTimePathAtRealTiming(benchmark::State& bench) {
  for (auto _ : bench) {
    qvrsim::Simulator sim("127.0.0.1", 0);
    auto server = qvrsim::DeviceSetup::make("GP1A2B3C", "Office PS");
    server.printers[0].present = true;
    server.printers[0].model = "EPSON Stylus C88+";
    server.survey = {{"CafeGuest", "00904c5e6f70", "11", "0", "0", "47", ""}};
    server.dhcp.offeredAddress = "192.168.1.120";
    sim.addDevice(server);
    sim.start();
    PsiSettings settings;
    settings.udpPort = sim.port();
    settings.broadcastAddress = "127.0.0.1";
    settings.localAddresses = {"127.0.0.1"};
    PSISetSettings(settings);
    PSIInit(TRANSPORT_IP, 20);

    WizardState state;
    MakePageStyle(state);
    RecordingMessageService messages;
    FixedFileDialogService fileDialog;
    RecordingStarter programs;
    hostnet::FakeHostNetwork host;
    hostnet::AdapterInfo pc;
    pc.name = "eth0";
    pc.ipAddress = "192.168.1.10";
    pc.ipMask = "255.255.255.0";
    host.SetAdapters({pc});
    PrinterQuery printers(false);
    WizardServices services;
    services.messages = &messages;
    services.fileDialog = &fileDialog;
    services.programs = &programs;
    services.host = &host;
    services.printers = &printers;
    auto sheet = BuildWizardSheet(WizardContext{state, services});
    sheet->show();

    std::map<int, double> seconds;
    QElapsedTimer total;
    total.start();
    const double cpuBefore = CpuSeconds();
    bool stuck = false;
    while (!stuck && sheet->GetActivePage()->DialogId() != kDialogSummary) {
      QApplication::processEvents();
      while (WorkerRunner::AnyRunning() || sheet->WizardButtons() == 0) Idle(20);
      CPropertyPageEx* page = sheet->GetActivePage();
      const int dialog = page->DialogId();
      if (dialog == kDialogNetwork) {
        auto* list = page->findChild<QTreeWidget*>(QStringLiteral("1006"));
        if (list->topLevelItemCount() > 0) list->topLevelItem(0)->setSelected(true);
      }
      QElapsedTimer clock;
      clock.start();
      sheet->PressNext();
      // The page has moved on and the next one has ended its own work.
      while (sheet->GetActivePage()->DialogId() == dialog && clock.elapsed() < 120000) Idle(20);
      if (sheet->GetActivePage()->DialogId() == dialog) stuck = true;
      seconds[dialog] = clock.elapsed() / 1000.0;
    }
    // The verification runs on activation: time it until it has ended.
    const double cpuDuring = CpuSeconds() - cpuBefore;
    const double wall = total.elapsed() / 1000.0;
    if (stuck || messages.Count() != 0) {
      bench.SkipWithError("the path did not run through without a message");
      return;
    }
    const double required = kDetection + kSurvey + kSave + kVerification;
    bench.counters["path_s"] = wall;
    bench.counters["required_s"] = required;
    bench.counters["over_s"] = wall - required;
    bench.counters["cpu_s"] = cpuDuring;
    bench.counters["cpu_share"] = cpuDuring / wall;
    bench.counters["detection_s"] = seconds[kDialogDetect];
    bench.counters["security_s"] = seconds[kDialogSecurity];
    if (wall > required + 2) bench.SetLabel("over the goal of required + 2 s");
    sheet.reset();
    PSICleanup();
    sim.stop();
  }
}
BENCHMARK(BM_FirstTimePathAtRealTiming)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
