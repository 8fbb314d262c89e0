#include "wizard/property_sheet.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "wizard/property_page.h"

CPropertySheetEx2::CPropertySheetEx2(const QString& caption, QWidget* parent) : QDialog(parent) {
  setWindowTitle(caption);
  setObjectName(QStringLiteral("CPropertySheetEx2"));
  // The sheet's own background is white, as the pages' are.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setAutoFillBackground(true);

  banner_ = new QLabel(this);
  banner_->setObjectName(QStringLiteral("banner"));
  banner_->hide();
  stack_ = new QStackedWidget(this);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  back_ = new QPushButton(tr("< &Back"), this);
  next_ = new QPushButton(tr("&Next >"), this);
  finish_ = new QPushButton(tr("Finish"), this);
  back_->setObjectName(QString::number(ID_WIZBACK));
  next_->setObjectName(QString::number(ID_WIZNEXT));
  finish_->setObjectName(QString::number(ID_WIZFINISH));
  next_->setDefault(true);
  connect(back_, &QPushButton::clicked, this, &CPropertySheetEx2::PressBack);
  connect(next_, &QPushButton::clicked, this, &CPropertySheetEx2::PressNext);
  connect(finish_, &QPushButton::clicked, this, &CPropertySheetEx2::PressFinish);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(finish_);
  buttons->setContentsMargins(8, 6, 8, 8);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner_, 0, Qt::AlignLeft);
  layout->addWidget(stack_);
  layout->addWidget(line);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  SetWizardButtons(PSWIZB_NEXT);
}

CPropertySheetEx2::~CPropertySheetEx2() {
  // Pages go first, while the sheet they may still call is whole.
  for (CPropertyPageEx* page : pages_) delete page;
  pages_.clear();
}

void CPropertySheetEx2::AddPage(CPropertyPageEx* page) {
  page->SetSheet(this);
  pages_.push_back(page);
  stack_->addWidget(page);
}

CPropertyPageEx* CPropertySheetEx2::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheetEx2::GetPageIndex(const CPropertyPageEx* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (pages_[static_cast<std::size_t>(i)] == page) return i;
  return -1;
}

int CPropertySheetEx2::IndexOfDialog(int dialogId) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (pages_[static_cast<std::size_t>(i)]->DialogId() == dialogId) return i;
  return -1;
}

bool CPropertySheetEx2::SetActivePage(int index) {
  CPropertyPageEx* page = GetPage(index);
  if (!page) return false;
  active_ = index;
  page->EnsureInitialized();
  stack_->setCurrentWidget(page);
  page->OnSetActive();
  emit activePageChanged(index);
  return true;
}

void CPropertySheetEx2::SetWizardButtons(int flags) {
  buttons_ = flags;
  back_->setEnabled(flags & PSWIZB_BACK);
  // As in a wizard sheet, Finish takes the place of Next when it is enabled.
  const bool finish = flags & PSWIZB_FINISH;
  finish_->setVisible(finish);
  finish_->setEnabled(finish);
  next_->setVisible(!finish);
  next_->setEnabled(!finish && (flags & PSWIZB_NEXT));
  (finish ? finish_ : next_)->setDefault(true);
}

int CPropertySheetEx2::SetFinishText(const QString& text) {
  finish_->setText(text);
  return 1;
}

void CPropertySheetEx2::RequestClose() {
  closing_ = true;
  done(QDialog::Rejected);
}

void CPropertySheetEx2::SetHeaderBitmap(const QPixmap& bitmap) {
  banner_->setPixmap(bitmap);
  banner_->setFixedSize(bitmap.size());
  banner_->setVisible(!bitmap.isNull());
}

void CPropertySheetEx2::PressBack() {
  CPropertyPageEx* page = GetActivePage();
  if (!page || !(buttons_ & PSWIZB_BACK) || closing_) return;
  Navigate(page->OnWizardBack(), -1);
}

void CPropertySheetEx2::PressNext() {
  CPropertyPageEx* page = GetActivePage();
  if (!page || (buttons_ & PSWIZB_FINISH) || !(buttons_ & PSWIZB_NEXT) || closing_) return;
  Navigate(page->OnWizardNext(), +1);
}

void CPropertySheetEx2::PressFinish() {
  CPropertyPageEx* page = GetActivePage();
  if (!page || !(buttons_ & PSWIZB_FINISH) || closing_) return;
  if (page->OnWizardFinish()) {
    closing_ = true;
    done(QDialog::Accepted);
  }
}

void CPropertySheetEx2::Navigate(int result, int delta) {
  if (result == PAGE_STAY || closing_) return;
  const int target = result == 0 ? active_ + delta : IndexOfDialog(result);
  if (target < 0 || target >= GetPageCount()) return;  // no such page: stay
  SetActivePage(target);
}

void CPropertySheetEx2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (active_ < 0 && GetPageCount() > 0) SetActivePage(0);
}

void CPropertySheetEx2::closeEvent(QCloseEvent* event) {
  closing_ = true;
  event->accept();
  done(QDialog::Rejected);
}

void CPropertySheetEx2::reject() {
  // Escape does not end the wizard; only the close box, Finish or a page does.
}
