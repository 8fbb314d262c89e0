#pragma once

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class CWizPage7 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage7(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  // Refresh (button 1003, also started by every activation).
  void OnRefresh();
  WorkerRunner* Runner() const { return runner_; }

 private:
  void OnSurveyEnded(int exitCode);
  WorkerRunner* runner_;
};
