// WizardApp: the wizard program's application object. It holds WizardState
// and the services, and runs the start-up step (single instance, firewall
// exception, start directory, region, fonts and brush, banner, the sheet with
// its fifteen pages, the protocol library, the sheet modally) and the exit
// step (protocol library, firewall exception).
#pragma once

#include <memory>

#include <appkit/qprocess_starter.h>

#include <QApplication>
#include <QString>

#include "wizard/simulation.h"
#include "wizard/wizard_context.h"
#include "wizard/wizard_state.h"

// The services' own types are declared in wizard_context.h.
class CPropertySheetEx2;
class InstanceServer;
namespace hostnet {
class FirewallBackend;
}
namespace qvrsim {
class Simulator;
}

struct WizardOptions {
  // Run against a built-in test print server on loopback instead of the LAN
  // (--simulate, or SKYVALE_SIMULATE=1).
  bool simulate = false;
  // What the simulation offers (--servers N, --fixed-address, --print-dir).
  SimulationOptions simulation;
  // Write a picture of every page into this folder and end (--render-pages).
  QString renderPagesDir;
  // End as soon as the first page is on screen (--quit-after-first-page, or
  // SKYVALE_QUIT_AFTER_FIRST_PAGE=1): start-up can then be timed as a whole.
  bool quitAfterFirstPage = false;
  // The single-instance name (the wizard's mutex name in the user's runtime folder).
  QString instanceName;
  // What --help or --version print; the program ends after printing it.
  QString answer;
};

// Reads the command line (and SKYVALE_SIMULATE). Unknown options, and a
// --servers count other than 1 to 3, are errors. Needs no QApplication, so
// that --help and --version (options.answer) work without a display.
bool ParseWizardOptions(const QStringList& arguments, WizardOptions& options, QString* error);

class WizardApp : public QApplication {
  Q_OBJECT
 public:
  WizardApp(int& argc, char** argv);
  ~WizardApp() override;

  // The start-up step; returns false in every case (the program then ends
  // with the exit step).
  bool InitInstance(const WizardOptions& options);
  // The exit step; returns the program's exit code.
  int ExitInstance();

  WizardState& State() { return state_; }
  WizardServices& Services() { return services_; }
  // True when this start handed over to a running wizard.
  bool SecondInstance() const { return secondInstance_; }
  // 0 unless something failed that the user should know about from the exit code.
  int ExitCode() const { return exitCode_; }

 private:
  bool StartSimulator(SimulationOptions options);
  // Under --simulate, waits (its window gone) until the port tool started from
  // the last page ends.
  void KeepPrintServersForPortTool();

  WizardState state_;
  WizardServices services_;
  std::unique_ptr<MessageService> messages_;
  std::unique_ptr<FileDialogService> fileDialog_;
  std::unique_ptr<QProcessStarter> programs_;
  std::unique_ptr<hostnet::HostNetwork> host_;
  std::unique_ptr<hostnet::FirewallBackend> firewall_;
  std::unique_ptr<PrinterQuery> printers_;
  std::unique_ptr<qvrsim::Simulator> simulator_;
  InstanceServer* instance_ = nullptr;
  bool secondInstance_ = false;
  bool psiStarted_ = false;
  int exitCode_ = 0;
};
