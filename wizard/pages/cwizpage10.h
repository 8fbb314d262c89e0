#pragma once

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class CWizPage10 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage10(WizardContext context, QWidget* parent = nullptr);
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  WorkerRunner* Runner() const { return runner_; }

 private:
  void OnVerifyEnded(int exitCode);
  WorkerRunner* runner_;
};
