// The pages of the port tool, in the order the user meets them. Each page only
// shows and collects; the window runs the work behind them.
#pragma once

#include <QWidget>
#include <vector>

#include <printing/driver_choice.h>
#include <printing/print_ports.h>
#include <printing/print_server_lookup.h>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QVBoxLayout;

// A white page with a title, an introduction, its own controls and a status
// line with a busy bar for the work behind it.
class PortToolPage : public QWidget {
  Q_OBJECT
 public:
  PortToolPage(const QString& title, const QString& introduction, QWidget* parent = nullptr);
  // Shows `text` in the status line; `busy` shows the bar that runs while work does.
  void SetStatus(const QString& text, bool busy = false);
  QString Status() const;
  QString Title() const;

 protected:
  QVBoxLayout* Body() const { return body_; }

 private:
  QVBoxLayout* body_;
  QLabel* title_;
  QLabel* status_;
  QProgressBar* busy_;
};

// Which print server: the ones that answered the search.
class PrintServerPage : public PortToolPage {
  Q_OBJECT
 public:
  explicit PrintServerPage(QWidget* parent = nullptr);
  void Show(const std::vector<printing::PrintServer>& servers, const std::string& preselect);
  // The chosen one; null when none is.
  const printing::PrintServer* Chosen() const;
  QPushButton* SearchAgain() const { return searchAgain_; }
  QTreeWidget* List() const { return list_; }

 signals:
  void ChoiceChanged();

 private:
  QTreeWidget* list_;
  QPushButton* searchAgain_;
  std::vector<printing::PrintServer> servers_;
};

// Which printer: the print server's USB ports with model and status.
class PrinterPage : public PortToolPage {
  Q_OBJECT
 public:
  explicit PrinterPage(QWidget* parent = nullptr);
  void Show(const std::vector<printing::PrinterOnPort>& printers);
  const printing::PrinterOnPort* Chosen() const;
  QTreeWidget* List() const { return list_; }

 signals:
  void ChoiceChanged();

 private:
  QTreeWidget* list_;
  std::vector<printing::PrinterOnPort> printers_;
};

// How this PC sends the print server its jobs: what the probe found, or a
// device URI the user types.
class ConnectionPage : public PortToolPage {
  Q_OBJECT
 public:
  explicit ConnectionPage(QWidget* parent = nullptr);
  void Show(const std::vector<printing::ProbeAnswer>& answers);
  // The URI chosen or typed; empty when nothing is chosen.
  QString Uri() const;
  bool SpeaksIpp() const;
  QLineEdit* OtherUri() const { return otherUri_; }

 signals:
  void ChoiceChanged();

 private:
  QWidget* choices_;
  QVBoxLayout* choiceLayout_;
  QButtonGroup* group_;
  QRadioButton* other_;
  QLineEdit* otherUri_;
  std::vector<printing::ProbeAnswer> answers_;
};

// Which driver: the one chosen for the printer, or one the user picks by make
// and model from those CUPS offers.
class DriverPage : public PortToolPage {
  Q_OBJECT
 public:
  explicit DriverPage(QWidget* parent = nullptr);
  void Show(const printing::DriverChoice& choice, const std::vector<printing::Driver>& all);
  // The driver to use; empty name when none is chosen.
  printing::DriverChoice Chosen() const;
  QComboBox* Makes() const { return makes_; }
  QTreeWidget* Models() const { return models_; }
  QRadioButton* PickAnother() const { return pick_; }

 signals:
  void ChoiceChanged();

 private:
  void FillModels();

  QRadioButton* suggested_;
  QRadioButton* pick_;
  QComboBox* makes_;
  QTreeWidget* models_;
  printing::DriverChoice choice_;
  std::vector<printing::Driver> all_;
};

// The queue's name and whether it becomes the default printer.
class QueueNamePage : public PortToolPage {
  Q_OBJECT
 public:
  explicit QueueNamePage(QWidget* parent = nullptr);
  void Show(const QString& suggestedName, const QString& summary);
  QString Name() const;
  bool MakeDefault() const;
  QLineEdit* NameEdit() const { return name_; }

 signals:
  void ChoiceChanged();

 private:
  QLineEdit* name_;
  QCheckBox* default_;
  QLabel* summary_;
};

// The queue is there: a test page can be printed and followed.
class FinishedPage : public PortToolPage {
  Q_OBJECT
 public:
  explicit FinishedPage(QWidget* parent = nullptr);
  void Show(const QString& done);
  QPushButton* TestPage() const { return testPage_; }

 private:
  QLabel* done_;
  QPushButton* testPage_;
};
