#include "wizard/property_page.h"

#include <QPainter>
#include <QPen>

#include "wizard/off_window_work.h"
#include "wizard/page_mnemonics.h"
#include "wizard/property_sheet.h"

#include <QApplication>
#include <QLabel>
#include <resources/pictures.h>

#ifdef SKYVALE_HAVE_WIZARD_CONTROLS
#include <wizard/controls/bitmap_static.h>
#include <wizard/controls/page_dialog.h>
#endif
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

CPropertyPageEx::CPropertyPageEx(int dialogId, WizardContext context, QWidget* parent)
    : QWidget(parent), dialogId_(dialogId), context_(context) {
  setObjectName(QStringLiteral("page%1").arg(dialogId));
  // Laid out for the desktop's text size, as the page fonts are.
  const QFont dialogFont = DialogFont(DesktopTextScale());
#ifdef SKYVALE_HAVE_WIZARD_CONTROLS
  BuildPageDialog(dialogId, this, dialogFont);
#else
  if (const DialogTemplate* dlg = FindDialogTemplate(dialogId)) PopulateDialog(*dlg, this, dialogFont);
#endif
  if (const DialogTemplate* dlg = FindDialogTemplate(dialogId)) ApplyPageMnemonics(*dlg, this);
}

CPropertyPageEx::~CPropertyPageEx() = default;

void CPropertyPageEx::EnsureInitialized() {
  if (initialized_) return;
  initialized_ = true;
  OnInitDialog();
}

QWidget* CPropertyPageEx::Control(int id) const {
  return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CPropertyPageEx::SetLook(const PageLook& look) {
  look_ = look;
  ApplyPageLook(this, State(), look);
}

void CPropertyPageEx::SetWizardButtons(int flags) {
  if (sheet_) sheet_->SetWizardButtons(flags);
}

MessageAnswer CPropertyPageEx::ShowMessage(const Message& message) {
  return Services().messages ? Services().messages->Show(this, message) : MessageAnswer::Ok;
}

void CPropertyPageEx::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!look_.separator) return;
  QWidget* marker = Control(IDC_SEPARATOR);
  if (!marker) return;
  QPainter painter(this);
  QPen pen(kSeparatorColor);
  pen.setWidth(0);  // a one-pixel line, as a zero-width solid pen draws
  painter.setPen(pen);
  const QRect r = marker->geometry();
  painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
}

void CPropertyPageEx::LoadBitmap(int controlId, int bitmapId) {
  QWidget* control = Control(controlId);
#ifdef SKYVALE_HAVE_WIZARD_CONTROLS
  if (auto* bitmap = qobject_cast<BitmapStatic*>(control)) {
    bitmap->loadBitmap(bitmapId);
    return;
  }
#endif
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setScaledContents(true);
    label->setPixmap(WizardBitmap(bitmapId));
  }
}

bool CPropertyPageEx::RunPrinterQueries(
    const std::function<int(WizardState&, PrinterQuery&)>& query, bool enableOnSuccess) {
  PrinterQuery* printers = Services().printers;
  if (!printers) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SetWizardButtons(0);
  WizardState* state = &State();
  const int code = RunOffWindowThread(
      sheet_, [&query, state, printers](std::stop_token) { return query(*state, *printers); });
  QApplication::restoreOverrideCursor();
  if (sheet_ && sheet_->Closing()) return false;
  if (code == 0) {
    if (enableOnSuccess) SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return true;
  }
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  constexpr int IDS_NO_ANSWER = 130;
  ShowMessage(PageMessage(LoadResourceString(IDS_NO_ANSWER), MessageIcon::Exclamation));
  return false;
}

void CPropertyPageEx::ShowControls(std::initializer_list<int> ids, bool show) {
  for (int id : ids)
    if (QWidget* w = Control(id)) w->setVisible(show);
}
