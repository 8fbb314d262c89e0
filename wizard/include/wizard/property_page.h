// CPropertyPageEx: the base of every wizard page. A page is built from its
// dialog template (controls findable by objectName = control ID), lives as
// long as the sheet, and gets the property page calls from the sheet.
#pragma once

#include <functional>
#include <initializer_list>

#include <QWidget>

#include "wizard/message_service.h"
#include "wizard/page_look.h"
#include "wizard/wizard_context.h"
#include "wizard/wizard_state.h"

class CPropertySheetEx2;
class PrinterQuery;

class CPropertyPageEx : public QWidget {
  Q_OBJECT
 public:
  CPropertyPageEx(int dialogId, WizardContext context, QWidget* parent = nullptr);
  ~CPropertyPageEx() override;

  int DialogId() const { return dialogId_; }

  // Runs OnInitDialog once, before the first activation.
  void EnsureInitialized();
  bool Initialized() const { return initialized_; }

  // Sheet-to-page calls.
  virtual bool OnInitDialog() { return true; }
  virtual bool OnSetActive() { return true; }
  virtual int OnWizardNext() { return 0; }
  virtual int OnWizardBack() { return 0; }
  virtual bool OnWizardFinish() { return true; }

  // The control with the given ID, or nullptr.
  QWidget* Control(int id) const;
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }

  CPropertySheetEx2* Sheet() const { return sheet_; }
  void SetSheet(CPropertySheetEx2* sheet) { sheet_ = sheet; }
  WizardState& State() const { return context_.state; }
  WizardServices& Services() const { return context_.services; }
  WizardContext Context() const { return context_; }

 protected:
  // Applies fonts, colours and the separator line; call from the constructor.
  void SetLook(const PageLook& look);
  // Sheet shortcuts.
  void SetWizardButtons(int flags);
  // Shows a message through the message service, owned by this page.
  MessageAnswer ShowMessage(const Message& message);
  // Shows wizard bitmap `bitmapId` in control `controlId` (a BitmapStatic).
  void LoadBitmap(int controlId, int bitmapId);
  // The printer queries of the connection pages: `query` runs away from the
  // window thread under the wait cursor, with the wizard buttons disabled.
  // When it fails: Back and Next again and the "cannot detect" message.
  // `enableOnSuccess`: Back and Next also after a success (the first-time
  // page leaves them to the next page). True when the page may move on.
  bool RunPrinterQueries(const std::function<int(WizardState&, PrinterQuery&)>& query,
                         bool enableOnSuccess);
  // Shows or hides the controls with these IDs.
  void ShowControls(std::initializer_list<int> ids, bool show);

  void paintEvent(QPaintEvent* event) override;

 private:
  int dialogId_;
  WizardContext context_;
  CPropertySheetEx2* sheet_ = nullptr;
  bool initialized_ = false;
  PageLook look_;
};
