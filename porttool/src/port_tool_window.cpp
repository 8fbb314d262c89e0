#include "porttool/port_tool_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <resources/pictures.h>

#include "porttool/port_tool_pages.h"
#include "porttool/printing_worker.h"
#include "wizard/page_look.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

struct DriverFound {
  printing::CupsOutcome outcome;
  printing::DriverChoice choice;
  std::vector<printing::Driver> all;
};

struct JobFollowed {
  printing::CupsOutcome outcome;
  printing::JobStatus status;
  int jobId = 0;
};

}  // namespace

PortToolWindow::PortToolWindow(MessageService& messages, PortToolOptions options, QWidget* parent)
    : QDialog(parent), messages_(messages), options_(std::move(options)) {
  setWindowTitle(QString::fromLatin1(kPortToolCaption));
  setObjectName(QStringLiteral("PortToolWindow"));
  // The wizard's look: white pages with dark text whatever the desktop's theme.
  setPalette(WizardPalette());
  setAutoFillBackground(true);
  worker_ = std::make_unique<PrintingWorker>([this](const QString& prompt) {
    return askPassword_ ? askPassword_(prompt) : std::nullopt;
  });

  auto* banner = new QLabel(this);
  banner->setObjectName(QStringLiteral("banner"));
  banner->setPixmap(BannerBitmap(ResolutionOf(screen())));
  banner->setAccessibleName(tr("Wireless USB Print Server"));
  stack_ = new QStackedWidget(this);
  serverPage_ = new PrintServerPage(stack_);
  printerPage_ = new PrinterPage(stack_);
  connectionPage_ = new ConnectionPage(stack_);
  driverPage_ = new DriverPage(stack_);
  queuePage_ = new QueueNamePage(stack_);
  finishedPage_ = new FinishedPage(stack_);
  for (QWidget* page : std::initializer_list<QWidget*>{serverPage_, printerPage_, connectionPage_,
                                                       driverPage_, queuePage_, finishedPage_}) {
    page->setProperty("step", stack_->count());  // for tests and screen readers' order
    stack_->addWidget(page);
  }

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  back_ = new QPushButton(tr("< &Back"), this);
  next_ = new QPushButton(tr("&Next >"), this);
  close_ = new QPushButton(tr("Cancel"), this);
  back_->setObjectName(QStringLiteral("back"));
  next_->setObjectName(QStringLiteral("next"));
  close_->setObjectName(QStringLiteral("close"));
  next_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addSpacing(8);
  buttons->addWidget(close_);
  buttons->setContentsMargins(8, 6, 8, 8);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner);
  layout->addWidget(stack_, 1);
  layout->addWidget(line);
  layout->addLayout(buttons);
  resize(660, 470);

  connect(next_, &QPushButton::clicked, this, &PortToolWindow::PressNext);
  connect(back_, &QPushButton::clicked, this, &PortToolWindow::PressBack);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  connect(serverPage_->SearchAgain(), &QPushButton::clicked, this, &PortToolWindow::Search);
  connect(finishedPage_->TestPage(), &QPushButton::clicked, this, &PortToolWindow::PrintTestPage);
  connect(serverPage_, &PrintServerPage::ChoiceChanged, this, &PortToolWindow::UpdateButtons);
  connect(printerPage_, &PrinterPage::ChoiceChanged, this, &PortToolWindow::UpdateButtons);
  connect(connectionPage_, &ConnectionPage::ChoiceChanged, this, &PortToolWindow::UpdateButtons);
  connect(driverPage_, &DriverPage::ChoiceChanged, this, &PortToolWindow::UpdateButtons);
  connect(queuePage_, &QueueNamePage::ChoiceChanged, this, &PortToolWindow::UpdateButtons);
  // In the walk of the defaults, each page is left as soon as it is ready.
  if (options_.acceptDefaults)
    connect(this, &PortToolWindow::Idle, this, [this] {
      QTimer::singleShot(0, this, [this] {
        if (working_) return;
        if (CurrentStep() == kFinishedStep) {
          if (options_.noTestPage) Finish(0);
          else if (!testPage_) PrintTestPage();
        } else if (next_->isEnabled()) {
          PressNext();
        } else {
          // A page that needs the user: the defaults are not enough.
          auto* page = static_cast<PortToolPage*>(stack_->currentWidget());
          Failed(tr("No choice to take on the page \"%1\": %2")
                     .arg(page->Title(), page->Status().isEmpty() ? tr("nothing to choose from")
                                                                   : page->Status()));
        }
      });
    });
  Go(kServerStep);
}

PortToolWindow::~PortToolWindow() { worker_.reset(); }

PortToolWindow::Step PortToolWindow::CurrentStep() const { return Step(stack_->currentIndex()); }

void PortToolWindow::Start() { Search(); }

void PortToolWindow::closeEvent(QCloseEvent* event) {
  // The search and probes end at once; a CUPS request ends when it returns.
  worker_->Stop();
  event->accept();
}

void PortToolWindow::Finish(int exitCode) { done(exitCode); }

void PortToolWindow::Failed(const QString& text) {
  Tell(text);
  if (options_.acceptDefaults) Finish(1);
}

MessageAnswer PortToolWindow::Tell(const QString& text, MessageIcon icon, MessageButtons buttons) {
  return messages_.Show(this, Message{QString::fromLatin1(kPortToolCaption), text, icon, buttons});
}

void PortToolWindow::Busy(bool working) {
  working_ = working;
  UpdateButtons();
  if (!working) emit Idle();
}

void PortToolWindow::Go(Step step) {
  stack_->setCurrentIndex(step);
  UpdateButtons();
}

void PortToolWindow::UpdateButtons() {
  const Step step = CurrentStep();
  bool ready = false;
  switch (step) {
    case kServerStep: ready = serverPage_->Chosen() != nullptr; break;
    case kPrinterStep: ready = printerPage_->Chosen() != nullptr; break;
    case kConnectionStep: ready = !connectionPage_->Uri().isEmpty(); break;
    case kDriverStep: ready = !driverPage_->Chosen().driver.name.empty(); break;
    case kQueueStep: ready = !queuePage_->Name().isEmpty(); break;
    case kFinishedStep: ready = false; break;
  }
  next_->setText(step == kQueueStep ? tr("&Create") : tr("&Next >"));
  next_->setVisible(step != kFinishedStep);
  next_->setEnabled(ready && !working_);
  back_->setEnabled(step != kServerStep && step != kFinishedStep && !working_);
  close_->setText(step == kFinishedStep ? tr("&Close") : tr("Cancel"));
  serverPage_->SearchAgain()->setEnabled(!working_);
  finishedPage_->TestPage()->setEnabled(!working_);
}

void PortToolWindow::PressBack() {
  if (working_ || CurrentStep() == kServerStep) return;
  Go(Step(CurrentStep() - 1));
}

void PortToolWindow::PressNext() {
  if (working_ || !next_->isEnabled()) return;
  switch (CurrentStep()) {
    case kServerStep: ReadPrinters(); break;
    case kPrinterStep: Probe(); break;
    case kConnectionStep: {
      std::string why;
      if (!printing::CheckDeviceUri(connectionPage_->Uri().toStdString(), &why)) {
        Failed(tr("This device URI cannot be used: %1").arg(Q(why)));
        return;
      }
      FindDrivers();
      break;
    }
    case kDriverStep: ShowQueueName(); break;
    case kQueueStep: CreateQueue(printing::Replace::kAsk); break;
    case kFinishedStep: break;
  }
}

void PortToolWindow::Search() {
  Go(kServerStep);
  serverPage_->SetStatus(tr("Searching for print servers..."), true);
  Busy(true);
  const std::string wanted = options_.printServer;
  struct Found {
    bool ok = false;
    std::vector<printing::PrintServer> servers;
  };
  worker_->Run<Found>(
      this,
      [wanted](std::stop_token stop) {
        Found found;
        found.ok = printing::FindPrintServers(found.servers, wanted, stop);
        return found;
      },
      [this, wanted](Found found) {
        serverPage_->Show(found.servers, wanted);
        if (!found.ok)
          serverPage_->SetStatus(tr("The search could not be started: this PC has no network "
                                    "address to search from."));
        else if (found.servers.empty())
          serverPage_->SetStatus(tr("No print server answered. Check that it is switched on and "
                                    "connected to your network, then search again."));
        else
          serverPage_->SetStatus(tr("%n print server(s) answered.", nullptr, int(found.servers.size())));
        Busy(false);
      });
}

void PortToolWindow::ReadPrinters() {
  const printing::PrintServer server = *serverPage_->Chosen();
  serverName_ = server.name;
  serverPage_->SetStatus(tr("Asking %1 which printers are plugged in...").arg(Q(server.name)), true);
  Busy(true);
  worker_->Run<std::vector<printing::PrinterOnPort>>(
      this, [server](std::stop_token stop) { return printing::ReadPrinters(server, stop); },
      [this, server](std::vector<printing::PrinterOnPort> printers) {
        serverPage_->SetStatus(QString());
        printerPage_->Show(printers);
        const bool any = printerPage_->Chosen() != nullptr;
        printerPage_->SetStatus(any ? QString()
                                    : tr("No printer answered on %1. Plug a printer into it, "
                                         "switch it on, then go back and choose the print "
                                         "server again.")
                                          .arg(Q(server.name)));
        Go(kPrinterStep);
        Busy(false);
      });
}

void PortToolWindow::Probe() {
  const printing::PrintServer server = *serverPage_->Chosen();
  const int port = printerPage_->Chosen()->usbPort;
  printerPage_->SetStatus(tr("Asking %1 how it takes print jobs...").arg(Q(server.name)), true);
  Busy(true);
  worker_->Run<std::vector<printing::ProbeAnswer>>(
      this,
      [address = server.address, port](std::stop_token stop) {
        return printing::ProbePrintPorts(address, port, printing::PrintPortNumbersFromEnvironment(),
                                         printing::kProbeTimeout, stop);
      },
      [this, server](std::vector<printing::ProbeAnswer> answers) {
        printerPage_->SetStatus(QString());
        connectionPage_->Show(answers);
        const bool any = printing::PreferredUri(answers).empty() == false;
        connectionPage_->SetStatus(
            any ? QString()
                : tr("No print port of %1 answered. Type the printer's device URI, for example "
                     "socket://%2:9100.")
                      .arg(Q(server.name), Q(server.address)));
        Go(kConnectionStep);
        Busy(false);
      });
}

void PortToolWindow::FindDrivers() {
  const printing::DeviceId id = printerPage_->Chosen()->deviceId;
  const bool ipp = connectionPage_->SpeaksIpp() &&
                   connectionPage_->Uri().startsWith(QLatin1String("ipp"));
  connectionPage_->SetStatus(tr("Asking CUPS for a driver..."), true);
  Busy(true);
  worker_->Run<DriverFound>(
      this,
      [this, id, ipp](std::stop_token) {
        DriverFound found;
        std::vector<printing::Driver> matching;
        printing::CupsClient& cups = worker_->Cups();
        found.outcome = cups.Drivers(id, matching);
        if (found.outcome.ok()) found.outcome = cups.AllDrivers(found.all);
        if (found.outcome.ok()) found.choice = printing::ChooseDriver(id, matching, found.all, ipp);
        return found;
      },
      [this](DriverFound found) {
        connectionPage_->SetStatus(QString());
        if (!found.outcome.ok()) {
          Busy(false);
          Failed(Q(found.outcome.message));
          return;
        }
        driverPage_->Show(found.choice, found.all);
        Go(kDriverStep);
        Busy(false);
      });
}

void PortToolWindow::ShowQueueName() {
  const printing::PrinterOnPort& printer = *printerPage_->Chosen();
  const printing::DriverChoice driver = driverPage_->Chosen();
  queuePage_->Show(Q(printing::DefaultQueueName(serverName_, printer.usbPort)),
                   tr("Printer: %1\nConnection: %2\nDriver: %3")
                       .arg(Q(printer.model), connectionPage_->Uri(),
                            Q(driver.driver.makeAndModel.empty() ? driver.driver.name
                                                                 : driver.driver.makeAndModel)));
  Go(kQueueStep);
  emit Idle();  // nothing ran: ready at once
}

void PortToolWindow::CreateQueue(printing::Replace replace) {
  std::string why;
  const std::string name = queuePage_->Name().toStdString();
  if (!printing::CheckQueueName(name, &why)) {
    Failed(tr("This name cannot be used for a printer: %1").arg(Q(why)));
    return;
  }
  const printing::PrinterOnPort& printer = *printerPage_->Chosen();
  printing::QueuePlan plan;
  plan.queueName = name;
  plan.deviceUri = connectionPage_->Uri().toStdString();
  plan.driver = driverPage_->Chosen();
  plan.info = printing::QueueInfo(printer, serverName_);
  plan.location = serverName_;
  plan.makeDefault = queuePage_->MakeDefault();
  queuePage_->SetStatus(tr("Setting up the printer..."), true);
  Busy(true);
  worker_->Run<printing::QueueOutcome>(
      this,
      [this, plan, replace](std::stop_token) {
        return printing::CreateQueue(worker_->Cups(), plan, replace);
      },
      [this, plan, replace](printing::QueueOutcome outcome) {
        queuePage_->SetStatus(QString());
        if (outcome.existed && replace == printing::Replace::kAsk) {
          working_ = false;
          // Never replaced silently; the walk of the defaults keeps it and ends.
          if (options_.acceptDefaults) return Finish(1);
          if (Tell(tr("A printer named \"%1\" is already set up on this PC. Replace it?")
                       .arg(Q(plan.queueName)),
                   MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes)
            return CreateQueue(printing::Replace::kYes);
          return Busy(false);
        }
        if (!outcome.cups.ok()) {
          Busy(false);
          Failed(Q(outcome.cups.message));
          return;
        }
        queueMade_ = plan.queueName;
        QString done = tr("This PC can now print to \"%1\": %2.")
                           .arg(Q(plan.queueName), Q(plan.info));
        if (outcome.madeDefault) done += QLatin1Char('\n') + tr("It is the default printer.");
        finishedPage_->Show(done);
        Go(kFinishedStep);
        Busy(false);
      });
}

void PortToolWindow::PrintTestPage() {
  if (queueMade_.empty() || working_) return;
  finishedPage_->SetStatus(tr("Test page: sending..."), true);
  Busy(true);
  QPointer<PortToolWindow> self(this);
  worker_->Run<JobFollowed>(
      this,
      [this, self, queue = queueMade_](std::stop_token stop) {
        JobFollowed followed;
        printing::CupsClient& cups = worker_->Cups();
        followed.outcome = cups.PrintTestPage(queue, followed.jobId);
        if (!followed.outcome.ok()) return followed;
        followed.outcome = printing::FollowJob(
            cups, followed.jobId, followed.status,
            [self](const printing::JobStatus& status) {
              QString state = Q(printing::JobStateText(status.state));
              if (!status.printerMessage.empty())
                state += QStringLiteral(" (%1)").arg(Q(status.printerMessage));
              const QString text = QObject::tr("Test page: %1").arg(state);
              QMetaObject::invokeMethod(
                  self.data(), [self, text] { if (self) self->finishedPage_->SetStatus(text, true); },
                  Qt::QueuedConnection);
            },
            stop);
        return followed;
      },
      [this](JobFollowed followed) {
        const bool printed =
            followed.outcome.ok() && followed.status.state == printing::JobState::kCompleted;
        if (!followed.outcome.ok()) {
          finishedPage_->SetStatus(tr("The test page could not be printed: %1").arg(Q(followed.outcome.message)));
        } else if (printed) {
          finishedPage_->SetStatus(tr("The test page was printed (job %1).").arg(followed.jobId));
        } else {
          QString reason = Q(followed.status.printerMessage);
          if (reason.isEmpty()) reason = Q(followed.status.reasons);
          finishedPage_->SetStatus(tr("The test page was not printed: %1 (%2).")
                                       .arg(Q(printing::JobStateText(followed.status.state)), reason));
        }
        testPage_ = followed.status;
        Busy(false);
        emit TestPageEnded(printed);
        if (options_.acceptDefaults) Finish(printed ? 0 : 1);
      });
}

QStringList PortToolWindow::PictureSamplePages(const QString& dir) {
  QStringList written;
  auto picture = [&](Step step, const char* name) {
    Go(step);
    QApplication::processEvents();
    const QString file = QStringLiteral("%1/%2-%3.png").arg(dir).arg(int(step)).arg(QLatin1String(name));
    if (grab().save(file)) written << file;
    return written.size() == int(step) + 1;
  };
  const std::vector<printing::PrintServer> servers = {
      {"GP1A2B3C", "PS-1A2B3C", "192.168.1.120"}, {"GP00FFEE", "PS-00FFEE", "192.168.1.121"}};
  serverPage_->Show(servers, "GP1A2B3C");
  serverPage_->SetStatus(tr("%n print server(s) answered.", nullptr, int(servers.size())));
  if (!picture(kServerStep, "print-server")) return {};
  serverName_ = servers[0].name;
  printing::PrinterOnPort laser;
  laser.usbPort = 1;
  laser.present = true;
  laser.model = "HP LaserJet 1020";
  laser.status = "Ready";
  laser.deviceId = printing::ParseDeviceId("MFG:HP;MDL:LaserJet 1020;CMD:PJL,PCL;");
  printing::PrinterOnPort empty;
  empty.usbPort = 2;
  empty.status = "No Printer";
  printerPage_->Show({laser, empty});
  if (!picture(kPrinterStep, "printer")) return {};
  const std::string address = servers[0].address;
  connectionPage_->Show({
      {printing::PrintProtocol::kIpp, printing::DeviceUri(printing::PrintProtocol::kIpp, address, 1),
       false, "connection refused"},
      {printing::PrintProtocol::kAppSocket,
       printing::DeviceUri(printing::PrintProtocol::kAppSocket, address, 1), true, "answered"},
      {printing::PrintProtocol::kLpd, printing::DeviceUri(printing::PrintProtocol::kLpd, address, 1),
       true, "answered"}});
  if (!picture(kConnectionStep, "connection")) return {};
  const printing::Driver hp{"drv:///sample.drv/laserjet.ppd", "HP", "HP LaserJet Series PCL 4/5",
                            "MFG:HP;MDL:HP LaserJet;CMD:PCL;"};
  const printing::Driver pcl{printing::kGenericPclDriver, "Generic", "Generic PCL Laser Printer", "CMD:PCL;"};
  driverPage_->Show({printing::DriverSource::kDeviceId, hp}, {hp, pcl});
  if (!picture(kDriverStep, "driver")) return {};
  ShowQueueName();
  if (!picture(kQueueStep, "queue-name")) return {};
  queueMade_ = printing::DefaultQueueName(serverName_, 1);
  finishedPage_->Show(tr("This PC can now print to \"%1\": %2.")
                          .arg(Q(queueMade_), Q(printing::QueueInfo(laser, serverName_))));
  finishedPage_->SetStatus(tr("The test page was printed (job %1).").arg(1));
  if (!picture(kFinishedStep, "finished")) return {};
  return written;
}
