#include "wizard/pending_device_work.h"

#include <QCoreApplication>

QString StepNotAvailableText() {
  return QCoreApplication::translate(
      "PendingDeviceWork",
      "This step needs the print server, and talking to the print server is not available in "
      "this version of the wizard yet.");
}

void ScriptedDeviceWork::Set(int dialogId, Step step) {
  std::lock_guard lock(mutex_);
  steps_[dialogId] = std::move(step);
}

void ScriptedDeviceWork::Unavailable(int dialogId) {
  std::lock_guard lock(mutex_);
  unavailable_[dialogId] = true;
}

bool ScriptedDeviceWork::Available(int dialogId) const {
  std::lock_guard lock(mutex_);
  return !unavailable_.count(dialogId);
}

int ScriptedDeviceWork::Run(int dialogId, WizardState& state, std::stop_token stop) {
  Step step;
  {
    std::lock_guard lock(mutex_);
    ++runs_[dialogId];
    order_.push_back(dialogId);
    auto it = steps_.find(dialogId);
    if (it != steps_.end()) step = it->second;
  }
  return step ? step(state, stop) : 0;
}

int ScriptedDeviceWork::Runs(int dialogId) const {
  std::lock_guard lock(mutex_);
  auto it = runs_.find(dialogId);
  return it == runs_.end() ? 0 : it->second;
}

std::vector<int> ScriptedDeviceWork::RunOrder() const {
  std::lock_guard lock(mutex_);
  return order_;
}
