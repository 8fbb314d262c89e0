// Server list page (dialog 163): the print servers the search found; pick one or search again.
#pragma once

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class ServerListPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit ServerListPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  // Lists the print servers of the last search, the selected one (else row 0)
  // selected.
  void FillServerList();
  // Empties the list and searches again; false when a search already runs.
  bool OnRefresh();
  WorkerRunner* Runner() const { return runner_; }

 private:
  void OnRefreshEnded(int exitCode);
  WorkerRunner* runner_;
};
