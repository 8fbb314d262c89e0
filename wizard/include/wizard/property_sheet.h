// CPropertySheetEx2: the wizard's window. A dialog that holds the pages in
// sheet order with Back, Next and Finish buttons and follows the property
// sheet's rules in wizard mode:
//  - OnWizardNext/OnWizardBack of the current page return 0 (the neighbour in
//    sheet order), a dialog ID (the page built from that template) or
//    PAGE_STAY (-1);
//  - pages set the buttons with SetWizardButtons (PSWIZB_* bits; 0, 2, 3 and 5
//    are in use), move the sheet with SetActivePage(index), change the Finish
//    caption with SetFinishText and end the wizard with RequestClose;
//  - OnSetActive runs on every activation; Finish asks OnWizardFinish.
// There is no Cancel and no Help button; the close box ends the wizard on any
// page. Back goes where the page says, never to a remembered history.
// After every page change the keyboard focus is on the page's first control
// that takes input (FirstInputControl), or on Finish/Next/Back when it has none.
// The banner spans the sheet's width and is named for screen readers by the
// title painted on it.
#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;
class QStackedWidget;
class CPropertyPageEx;

// PSM_SETWIZBUTTONS bits.
inline constexpr int PSWIZB_BACK = 1;
inline constexpr int PSWIZB_NEXT = 2;
inline constexpr int PSWIZB_FINISH = 4;
// OnWizardNext/OnWizardBack: stay on the page.
inline constexpr int PAGE_STAY = -1;
// The window message a running wizard answers with its own value.
inline constexpr int MSG_IDENTIFY_WIZARD = 0x9003;
// Control IDs of the sheet's buttons (object names of the buttons).
inline constexpr int ID_WIZBACK = 12323;
inline constexpr int ID_WIZNEXT = 12324;
inline constexpr int ID_WIZFINISH = 12325;

// The first control of `page` in tab order that takes input now (visible,
// enabled, a tab stop), or nullptr.
QWidget* FirstInputControl(QWidget* page);

class CPropertySheetEx2 : public QDialog {
  Q_OBJECT
 public:
  explicit CPropertySheetEx2(const QString& caption, QWidget* parent = nullptr);
  ~CPropertySheetEx2() override;

  // Appends the page built from template `dialogId`. `make` builds it the
  // first time it is asked for (GetPage, SetActivePage), so a start shows the
  // first page without building the fourteen others; the sheet owns it.
  void AddPage(int dialogId, std::function<CPropertyPageEx*()> make);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  // The page at `index`, built now if it was not yet; nullptr for a bad index.
  CPropertyPageEx* GetPage(int index) const;
  // Whether page `index` has been built.
  bool PageBuilt(int index) const;
  int GetPageIndex(const CPropertyPageEx* page) const;
  // The index of the page built from `dialogId`, -1 when none is.
  int IndexOfDialog(int dialogId) const;
  int GetActiveIndex() const { return active_; }
  CPropertyPageEx* GetActivePage() const { return GetPage(active_); }

  // Makes page `index` current and runs its OnSetActive. False for a bad index.
  bool SetActivePage(int index);
  // PSM_SETWIZBUTTONS.
  void SetWizardButtons(int flags);
  int WizardButtons() const { return buttons_; }
  // Sets the caption of the Finish button (control 12325). Returns 1.
  int SetFinishText(const QString& text);
  // WM_CLOSE: ends the wizard as the close box does.
  void RequestClose();
  // True once the sheet has been asked to close.
  bool Closing() const { return closing_; }
  // MSG_IDENTIFY_WIZARD: the answer whatever the page or work in progress.
  int IdentifyWizard() const { return MSG_IDENTIFY_WIZARD; }

  // The banner shown above the pages (the header bitmap), across the sheet's
  // width at the pixmap's size in logical pixels (its device pixel ratio counts).
  void SetHeaderBitmap(const QPixmap& bitmap);
  // The wizard's banner for the screen the sheet is on (BannerBitmap), drawn
  // again whenever the sheet's device pixel ratio changes (another screen, a
  // new scale), so that it stays sharp.
  void ShowScreenBanner();
  QLabel* Banner() const { return banner_; }

  // What a press of the buttons does; the buttons call these.
  void PressBack();
  void PressNext();
  void PressFinish();

  QPushButton* BackButton() const { return back_; }
  QPushButton* NextButton() const { return next_; }
  QPushButton* FinishButton() const { return finish_; }

 signals:
  void activePageChanged(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Escape: the wizard has no Cancel, so nothing happens

 private:
  // Moves by a page handler's result: 0 neighbour (delta), -1 stay, else dialog ID.
  void Navigate(int result, int delta);
  void FocusPage(CPropertyPageEx* page);

  struct PageSlot {
    int dialogId;
    std::function<CPropertyPageEx*()> make;
    CPropertyPageEx* page = nullptr;  // built on first use
  };
  mutable std::vector<PageSlot> pages_;
  int active_ = -1;
  int buttons_ = PSWIZB_NEXT;
  bool closing_ = false;
  QLabel* banner_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
};
