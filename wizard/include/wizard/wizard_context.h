// What every page works with: the shared state and the services behind which
// the outside world sits (messages, file dialog, program starts, the PC's
// network, the printer queries). The program wires the real ones
// (WizardApp); tests wire fakes.
#pragma once

#include <appkit/program_starter.h>

struct WizardState;

class MessageService;
class FileDialogService;
class PrinterQuery;
namespace hostnet {
class HostNetwork;
}

struct WizardServices {
  MessageService* messages = nullptr;
  FileDialogService* fileDialog = nullptr;
  appkit::ProgramStarter* programs = nullptr;
  hostnet::HostNetwork* host = nullptr;
  // The program-wide printer query object of the connection pages.
  PrinterQuery* printers = nullptr;
  // The wizard program's own path (the port tool is looked for beside it).
  std::string programPath;
};

struct WizardContext {
  WizardState& state;
  WizardServices& services;
};
