#include "wizard/property_sheet.h"

#include <utility>

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtMath>
#include <resources/dialog_templates.h>
#include <resources/pictures.h>

#include "wizard/page_look.h"
#include "wizard/property_page.h"

namespace {

// The header bitmap across the whole width of the sheet. The picture is drawn
// at its own size from the left; to the right of it its last column of pixels
// is carried on (the banners fade to white and end in a grey line), and a
// sheet narrower than the picture shows it scaled down to the sheet's width.
class SheetBanner : public QLabel {
 public:
  explicit SheetBanner(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  void SetPicture(const QPixmap& picture) {
    followScreen_ = false;
    Show(picture);
  }

  // The banner chosen for the screen and drawn at its ratio, again on a change.
  void FollowScreen() {
    followScreen_ = true;
    Show(ForScreen());
  }

 private:
  QPixmap ForScreen() const {
    ScreenResolution resolution = ResolutionOf(screen());
    resolution.devicePixelRatio = devicePixelRatioF();
    return BannerBitmap(resolution, DesktopTextScale());
  }

  void Show(const QPixmap& picture) {
    picture_ = picture;
    setPixmap(picture);  // a label with a pixmap is a Graphic to screen readers
    updateGeometry();
    update();
  }

 public:
  // No width of its own: the sheet's pages decide the width, the banner follows.
  QSize sizeHint() const override { return QSize(0, heightForWidth(Natural().width())); }
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  bool hasHeightForWidth() const override { return !picture_.isNull(); }
  int heightForWidth(int width) const override {
    const QSizeF natural = Natural();
    if (natural.isEmpty()) return 0;
    const qreal scale = width < natural.width() ? width / natural.width() : 1.0;
    return qCeil(natural.height() * scale);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (followScreen_ && !qFuzzyCompare(picture_.devicePixelRatio(), devicePixelRatioF()))
      Show(ForScreen());
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF natural = Natural();
    if (width() < natural.width()) {
      painter.drawPixmap(QRectF(0, 0, width(), heightForWidth(width())), picture_,
                         QRectF(picture_.rect()));
      return;
    }
    painter.drawPixmap(QRectF(QPointF(0, 0), natural), picture_, QRectF(picture_.rect()));
    const QRectF lastColumn(picture_.width() - 1, 0, 1, picture_.height());
    painter.drawPixmap(QRectF(natural.width(), 0, width() - natural.width(), natural.height()),
                       picture_, lastColumn);
  }

 private:
  QSizeF Natural() const { return picture_.deviceIndependentSize(); }

  QPixmap picture_;
  bool followScreen_ = false;
};

constexpr int kTitleControlId = 1005;  // every page's title static

bool TakesInput(const QWidget* w, const QWidget* page) {
  return page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() &&
         (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

}  // namespace

QWidget* FirstInputControl(QWidget* page) {
  // The tab order is the order of the template; the first stop inside the page wins.
  QWidget* w = page->nextInFocusChain();
  for (int guard = 0; w && w != page && guard < 10000; ++guard, w = w->nextInFocusChain())
    if (TakesInput(w, page)) return w;
  return nullptr;
}

CPropertySheetEx2::CPropertySheetEx2(const QString& caption, QWidget* parent) : QDialog(parent) {
  setWindowTitle(caption);
  setObjectName(QStringLiteral("CPropertySheetEx2"));
  // White like the pages, with the wizard's own colours throughout: the
  // pages and controls take them from here, whatever the desktop's theme.
  setPalette(WizardPalette());
  setAutoFillBackground(true);

  banner_ = new SheetBanner(this);
  banner_->setObjectName(QStringLiteral("banner"));
  banner_->setAccessibleName(WizardBitmapDescription(kBitmapBannerSmall));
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
  layout->addWidget(banner_);
  layout->addWidget(stack_);
  layout->addWidget(line);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  SetWizardButtons(PSWIZB_NEXT);
}

CPropertySheetEx2::~CPropertySheetEx2() {
  // Pages go first, while the sheet they may still call is whole.
  for (PageSlot& slot : pages_) delete std::exchange(slot.page, nullptr);
  pages_.clear();
}

void CPropertySheetEx2::AddPage(int dialogId, std::function<CPropertyPageEx*()> make) {
  pages_.push_back(PageSlot{dialogId, std::move(make)});
  // The first page is shown at once and sets the sheet's size, so it is
  // there before the sheet is laid out.
  if (pages_.size() == 1) GetPage(0);
}

CPropertyPageEx* CPropertySheetEx2::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  PageSlot& slot = pages_[static_cast<std::size_t>(index)];
  if (!slot.page) {
    slot.page = slot.make();
    slot.page->SetSheet(const_cast<CPropertySheetEx2*>(this));
    stack_->addWidget(slot.page);
  }
  return slot.page;
}

bool CPropertySheetEx2::PageBuilt(int index) const {
  return index >= 0 && index < GetPageCount() &&
         pages_[static_cast<std::size_t>(index)].page != nullptr;
}

int CPropertySheetEx2::GetPageIndex(const CPropertyPageEx* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (page && pages_[static_cast<std::size_t>(i)].page == page) return i;
  return -1;
}

int CPropertySheetEx2::IndexOfDialog(int dialogId) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (pages_[static_cast<std::size_t>(i)].dialogId == dialogId) return i;
  return -1;
}

bool CPropertySheetEx2::SetActivePage(int index) {
  CPropertyPageEx* page = GetPage(index);
  if (!page) return false;
  active_ = index;
  page->EnsureInitialized();
  stack_->setCurrentWidget(page);
  page->OnSetActive();
  FitListColumns(page);
  FocusPage(page);
  emit activePageChanged(index);
  return true;
}

void CPropertySheetEx2::FocusPage(CPropertyPageEx* page) {
  // Keyboard and screen reader users start on the page's first control that
  // takes input; a page with none leaves them on the button that moves on,
  // and while every button is disabled (work in progress) on the page itself,
  // named by its title, never on a control of the page they left.
  if (page->accessibleName().isEmpty())
    if (auto* title = page->findChild<QLabel*>(QString::number(kTitleControlId)))
      page->setAccessibleName(title->text());
  QWidget* target = FirstInputControl(page);
  if (!target) {
    for (QPushButton* b : {finish_, next_, back_})
      if (b->isVisibleTo(this) && b->isEnabled()) {
        target = b;
        break;
      }
  }
  if (!target) target = page;
  // A list that takes the focus shows where it is by a current row; one is
  // given without selecting anything for the user.
  if (auto* list = qobject_cast<QAbstractItemView*>(target))
    if (list->model() && list->model()->rowCount() > 0 && !list->currentIndex().isValid())
      list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                              QItemSelectionModel::NoUpdate);
  target->setFocus(Qt::TabFocusReason);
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

void CPropertySheetEx2::ShowScreenBanner() {
  static_cast<SheetBanner*>(banner_)->FollowScreen();
  banner_->setVisible(true);
}

void CPropertySheetEx2::SetHeaderBitmap(const QPixmap& bitmap) {
  static_cast<SheetBanner*>(banner_)->SetPicture(bitmap);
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
