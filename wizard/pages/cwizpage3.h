#pragma once

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class CWizPage3 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage3(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  WorkerRunner* Runner() const { return runner_; }

 private:
  void OnDetectionEnded(int exitCode);
  WorkerRunner* runner_;
};
