// Tethera, the port tool: sets this PC up to print through a print server. One
// window walks the user through choosing the print server, the printer on one
// of its USB ports, how jobs reach it, the driver and the queue's name, then
// creates the CUPS queue and offers a test page. Every search, query, probe
// and CUPS request runs on the PrintingWorker; the window never waits.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <appkit/message_service.h>
#include <printing/queue_setup.h>

class QPushButton;
class QStackedWidget;
class PrintingWorker;
class PrintServerPage;
class PrinterPage;
class ConnectionPage;
class DriverPage;
class QueueNamePage;
class FinishedPage;

inline constexpr const char* kPortToolCaption = "Tethera";

struct PortToolOptions {
  // The print server to preselect and to end the search at (identifier, full
  // or its first eight bytes); empty for none.
  std::string printServer;
  // Walk every page with its suggestions, print a test page and end with its
  // outcome (0 printed, 1 not): for scripts, the benchmark and tests.
  bool acceptDefaults = false;
  // With acceptDefaults: end as soon as the queue is made, without a test
  // page (0 when it was made).
  bool noTestPage = false;
};

class PortToolWindow : public QDialog {
  Q_OBJECT
 public:
  enum Step { kServerStep, kPrinterStep, kConnectionStep, kDriverStep, kQueueStep, kFinishedStep };
  // Asked when CUPS wants a password; the real window shows a password field.
  using AskPassword = std::function<std::optional<std::string>(const QString& prompt)>;

  PortToolWindow(MessageService& messages, PortToolOptions options, QWidget* parent = nullptr);
  ~PortToolWindow() override;

  void SetPasswordQuestion(AskPassword ask) { askPassword_ = std::move(ask); }
  Step CurrentStep() const;
  bool Working() const { return working_; }
  QPushButton* BackButton() const { return back_; }
  QPushButton* NextButton() const { return next_; }
  QPushButton* CloseButton() const { return close_; }
  // The queue made, once it is.
  const std::string& QueueMade() const { return queueMade_; }
  // The last test page's state, once one was followed to its end.
  std::optional<printing::JobStatus> TestPageOutcome() const { return testPage_; }

  // Starts the search (shown before, so that the window is up at once).
  void Start();

  // Fills every page with believable values (no search, no CUPS) and saves a
  // picture of each as "<dir>/NN-<page>.png", for the guides and for looking
  // at the pages without a print server. Returns the files written; empty
  // when one cannot be written.
  QStringList PictureSamplePages(const QString& dir);

 signals:
  // Every time work ends and the window is ready for the user again.
  void Idle();
  // The test page's job has ended (see TestPageOutcome).
  void TestPageEnded(bool printed);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Search();
  void ReadPrinters();
  void Probe();
  void FindDrivers();
  void ShowQueueName();
  void CreateQueue(printing::Replace replace);
  void PrintTestPage();
  void PressNext();
  void PressBack();
  void Go(Step step);
  void UpdateButtons();
  void Busy(bool working);
  MessageAnswer Tell(const QString& text, MessageIcon icon = MessageIcon::Exclamation,
                     MessageButtons buttons = MessageButtons::Ok);
  void Finish(int exitCode);
  // Tells the user what failed; the walk of the defaults ends there.
  void Failed(const QString& text);

  MessageService& messages_;
  PortToolOptions options_;
  AskPassword askPassword_;
  std::unique_ptr<PrintingWorker> worker_;
  QStackedWidget* stack_;
  PrintServerPage* serverPage_;
  PrinterPage* printerPage_;
  ConnectionPage* connectionPage_;
  DriverPage* driverPage_;
  QueueNamePage* queuePage_;
  FinishedPage* finishedPage_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* close_;
  bool working_ = false;
  std::string queueMade_;
  std::string serverName_;
  std::optional<printing::JobStatus> testPage_;
};
