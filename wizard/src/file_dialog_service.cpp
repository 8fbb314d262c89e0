#include "wizard/file_dialog_service.h"

#include <QFileDialog>
#include <QFileInfo>

std::optional<QString> QtFileDialogService::GetSaveFileName(QWidget* owner,
                                                            const SaveFileRequest& request) {
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(request.filters);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  QFileInfo initial(request.initialPath);
  dialog.setDirectory(initial.absolutePath());
  dialog.selectFile(initial.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}
