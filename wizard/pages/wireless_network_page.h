// Wireless network page (dialog 140): the print server's site survey; pick a network.
#pragma once

#include <vector>

#include <device/survey.h>

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class SortListCtrl;

class WirelessNetworkPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit WirelessNetworkPage(WizardContext context, QWidget* parent = nullptr);
  // Saves the list's column widths (when the page was ever shown).
  ~WirelessNetworkPage() override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  // Refresh (button 1003, also started by every activation).
  void OnRefresh();
  WorkerRunner* Runner() const { return runner_; }
  // The list row that matched the print server's settings when the list was
  // last filled, -1 for none.
  int PreselectedRow() const { return preselectedRow_; }

 private:
  void OnSurveyEnded(int exitCode, std::vector<SurveyEntry> entries);
  void FillNetworkList();
  // "Network not listed? ...": how to join a network that hides its name.
  void AddHiddenNetworkHint();
  SortListCtrl* List() const;
  // The survey entry a list row shows (rows move when the list is sorted),
  // or -1.
  int EntryOfRow(int row) const;

  WorkerRunner* runner_;
  // The last survey's networks, in the print server's order; the rows keep
  // their entry's index, so the bytes the device sent go back unchanged.
  std::vector<SurveyEntry> entries_;
  int preselectedRow_ = -1;
  // The entry of the preselected row: the user may re-sort the list by a
  // heading before pressing Next, which moves the row but not the network.
  int preselectedEntry_ = -1;
};
