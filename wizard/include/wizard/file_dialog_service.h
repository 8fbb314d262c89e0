// The Save As dialog behind a seam, so tests choose a file without a dialog.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

struct SaveFileRequest {
  QString initialPath;     // folder and default file name
  QStringList filters;     // "ini Files (*.txt)", ...
  QString defaultSuffix;   // added to a name typed without one ("txt")
  bool confirmOverwrite = true;
};

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // The chosen full path, nullopt when the user cancelled.
  virtual std::optional<QString> GetSaveFileName(QWidget* owner, const SaveFileRequest& request) = 0;
};

// A QFileDialog in its save form.
class QtFileDialogService : public FileDialogService {
 public:
  std::optional<QString> GetSaveFileName(QWidget* owner, const SaveFileRequest& request) override;
};

// Answers with a fixed path (or a cancel) and remembers the request.
class FixedFileDialogService : public FileDialogService {
 public:
  explicit FixedFileDialogService(std::optional<QString> answer = std::nullopt)
      : answer_(std::move(answer)) {}
  std::optional<QString> GetSaveFileName(QWidget*, const SaveFileRequest& request) override {
    lastRequest = request;
    ++calls;
    return answer_;
  }
  void SetAnswer(std::optional<QString> answer) { answer_ = std::move(answer); }
  SaveFileRequest lastRequest;
  int calls = 0;

 private:
  std::optional<QString> answer_;
};
