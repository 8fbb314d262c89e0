// The device work of the nine pages whose talk with the print server is not
// wired in yet (detection, printer queries, survey, saving, address retry,
// verification). Each of those pages asks this service whether its work can
// run and, if so, runs it: on a worker thread for the worker pages, on the
// window thread for the others. The program's UnavailableDeviceWork says no,
// so the page tells the user plainly that the step is not available yet;
// tests install ScriptedDeviceWork to stand in for the print server's answers
// (by setting the state the real work would set) and drive the whole sheet.
//
// When a page gets its real work, it stops calling this service; nothing in
// the sheet or in the other pages changes.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <vector>

#include <QString>

struct WizardState;

class PendingDeviceWork {
 public:
  virtual ~PendingDeviceWork() = default;
  // Whether the device work of the page built from `dialogId` can run.
  virtual bool Available(int dialogId) const = 0;
  // Runs it and returns the page's result (0 success; a page's own failure
  // codes otherwise). May be called from a worker thread; `stop` is requested
  // when the page goes away.
  virtual int Run(int dialogId, WizardState& state, std::stop_token stop) = 0;
};

// The message the pages show when their step cannot run yet.
QString StepNotAvailableText();

class UnavailableDeviceWork : public PendingDeviceWork {
 public:
  bool Available(int) const override { return false; }
  int Run(int, WizardState&, std::stop_token) override { return -1; }
};

// Runs the function registered for a dialog (0 when none is); every dialog is
// available unless `Unavailable` marks it. Counts the runs per dialog.
class ScriptedDeviceWork : public PendingDeviceWork {
 public:
  using Step = std::function<int(WizardState&, std::stop_token)>;
  void Set(int dialogId, Step step);
  void Unavailable(int dialogId);
  bool Available(int dialogId) const override;
  int Run(int dialogId, WizardState& state, std::stop_token stop) override;
  int Runs(int dialogId) const;
  std::vector<int> RunOrder() const;

 private:
  mutable std::mutex mutex_;
  std::map<int, Step> steps_;
  std::map<int, bool> unavailable_;
  std::map<int, int> runs_;
  std::vector<int> order_;
};
