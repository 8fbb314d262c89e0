#include "porttool/port_tool_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <printing/queue_setup.h>

#include "wizard/wizard_state.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);  // names and models come from outside
  label->setWordWrap(true);
  return label;
}

QTreeWidget* ReportList(const QStringList& headings, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setHeaderLabels(headings);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->header()->setStretchLastSection(true);
  return list;
}

QString ProtocolName(printing::PrintProtocol protocol) {
  switch (protocol) {
    case printing::PrintProtocol::kIpp: return QObject::tr("IPP");
    case printing::PrintProtocol::kAppSocket: return QObject::tr("AppSocket (raw TCP)");
    case printing::PrintProtocol::kLpd: return QObject::tr("LPD");
  }
  return {};
}

}  // namespace

PortToolPage::PortToolPage(const QString& title, const QString& introduction, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 16, 24, 12);
  auto* heading = title_ = new QLabel(title, this);
  heading->setObjectName(QStringLiteral("title"));
  heading->setFont(MakePageFont(15, 600));
  QPalette titleColours = heading->palette();
  titleColours.setColor(QPalette::WindowText, kTitleColor);
  heading->setPalette(titleColours);
  layout->addWidget(heading);
  auto* intro = PlainLabel(introduction, this);
  intro->setObjectName(QStringLiteral("introduction"));
  layout->addWidget(intro);
  body_ = new QVBoxLayout;
  layout->addLayout(body_, 1);
  status_ = PlainLabel(QString(), this);
  status_->setObjectName(QStringLiteral("status"));
  busy_ = new QProgressBar(this);
  busy_->setRange(0, 0);
  busy_->setMaximumHeight(10);
  busy_->setTextVisible(false);
  busy_->hide();
  layout->addWidget(status_);
  layout->addWidget(busy_);
}

void PortToolPage::SetStatus(const QString& text, bool busy) {
  status_->setText(text);
  busy_->setVisible(busy);
}

QString PortToolPage::Status() const { return status_->text(); }
QString PortToolPage::Title() const { return title_->text(); }

// ---- PrintServerPage ---------------------------------------------------------

PrintServerPage::PrintServerPage(QWidget* parent)
    : PortToolPage(tr("Choose your print server"),
                   tr("These print servers answered on your network. Choose the one your "
                      "printer is plugged into."),
                   parent) {
  list_ = ReportList({tr("Name"), tr("Address"), tr("Identifier")}, this);
  list_->setObjectName(QStringLiteral("printServers"));
  searchAgain_ = new QPushButton(tr("&Search again"), this);
  searchAgain_->setObjectName(QStringLiteral("searchAgain"));
  Body()->addWidget(list_, 1);
  Body()->addWidget(searchAgain_, 0, Qt::AlignLeft);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &PrintServerPage::ChoiceChanged);
}

void PrintServerPage::Show(const std::vector<printing::PrintServer>& servers,
                           const std::string& preselect) {
  servers_ = servers;
  list_->clear();
  QTreeWidgetItem* chosen = nullptr;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    auto* item = new QTreeWidgetItem(
        list_, {Q(servers[i].name), Q(servers[i].address), Q(servers[i].deviceId)});
    item->setData(0, Qt::UserRole, int(i));
    const bool wanted = !preselect.empty() && servers[i].deviceId.rfind(preselect.substr(0, 8), 0) == 0;
    if (wanted || servers.size() == 1) chosen = item;
  }
  if (chosen) list_->setCurrentItem(chosen);
  else if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0), 0,
                                                               QItemSelectionModel::NoUpdate);
  for (int c = 0; c < 2; ++c) list_->resizeColumnToContents(c);
  emit ChoiceChanged();
}

const printing::PrintServer* PrintServerPage::Chosen() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return nullptr;
  return &servers_[std::size_t(selected.first()->data(0, Qt::UserRole).toInt())];
}

// ---- PrinterPage ---------------------------------------------------------------

PrinterPage::PrinterPage(QWidget* parent)
    : PortToolPage(tr("Choose the printer"),
                   tr("These are the print server's USB ports. Choose the printer this PC "
                      "should print to."),
                   parent) {
  list_ = ReportList({tr("Port"), tr("Printer"), tr("Status")}, this);
  list_->setObjectName(QStringLiteral("printers"));
  Body()->addWidget(list_, 1);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &PrinterPage::ChoiceChanged);
}

void PrinterPage::Show(const std::vector<printing::PrinterOnPort>& printers) {
  printers_ = printers;
  list_->clear();
  QTreeWidgetItem* first = nullptr;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    const printing::PrinterOnPort& p = printers[i];
    const QString model = p.present ? Q(p.model) : tr("No printer");
    auto* item = new QTreeWidgetItem(
        list_, {tr("USB port %1").arg(p.usbPort), model, Q(p.status)});
    item->setData(0, Qt::UserRole, int(i));
    // A port without a printer cannot take jobs.
    if (!p.present) item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    else if (!first) first = item;
  }
  if (first) list_->setCurrentItem(first);
  for (int c = 0; c < 2; ++c) list_->resizeColumnToContents(c);
  emit ChoiceChanged();
}

const printing::PrinterOnPort* PrinterPage::Chosen() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return nullptr;
  return &printers_[std::size_t(selected.first()->data(0, Qt::UserRole).toInt())];
}

// ---- ConnectionPage ------------------------------------------------------------

ConnectionPage::ConnectionPage(QWidget* parent)
    : PortToolPage(tr("How this PC sends print jobs"),
                   tr("The print server takes print jobs in one or more ways. Choose one, or "
                      "type the address of the printer (its device URI)."),
                   parent) {
  group_ = new QButtonGroup(this);
  choices_ = new QWidget(this);
  choiceLayout_ = new QVBoxLayout(choices_);
  choiceLayout_->setContentsMargins(0, 0, 0, 0);
  Body()->addWidget(choices_);
  other_ = new QRadioButton(tr("&Other device URI:"), this);
  other_->setObjectName(QStringLiteral("otherUri"));
  group_->addButton(other_);
  otherUri_ = new QLineEdit(this);
  otherUri_->setObjectName(QStringLiteral("otherUriText"));
  otherUri_->setPlaceholderText(QStringLiteral("socket://192.168.1.120:9100"));
  other_->setAccessibleDescription(tr("Type the device URI in the field below"));
  Body()->addWidget(other_);
  Body()->addWidget(otherUri_);
  Body()->addStretch(1);
  connect(group_, &QButtonGroup::buttonToggled, this, &ConnectionPage::ChoiceChanged);
  connect(otherUri_, &QLineEdit::textEdited, this, [this] {
    other_->setChecked(true);
    emit ChoiceChanged();
  });
}

void ConnectionPage::Show(const std::vector<printing::ProbeAnswer>& answers) {
  answers_ = answers;
  for (QAbstractButton* b : group_->buttons())
    if (b != other_) {
      group_->removeButton(b);
      delete b;
    }
  QAbstractButton* first = nullptr;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const printing::ProbeAnswer& a = answers[i];
    const QString text = a.answered
                             ? tr("%1: %2").arg(ProtocolName(a.protocol), Q(a.uri))
                             : tr("%1: %2 (%3)").arg(ProtocolName(a.protocol), Q(a.uri), Q(a.detail));
    auto* choice = new QRadioButton(text, choices_);
    choice->setObjectName(QStringLiteral("probe%1").arg(i));
    choice->setEnabled(a.answered);
    choice->setProperty("uri", Q(a.uri));
    group_->addButton(choice);
    choiceLayout_->addWidget(choice);
    if (a.answered && !first) first = choice;
  }
  // The order of reliability: AppSocket, then LPD, then IPP.
  const QString preferred = Q(printing::PreferredUri(answers));
  for (QAbstractButton* b : group_->buttons())
    if (b->property("uri").toString() == preferred && !preferred.isEmpty()) first = b;
  if (first) first->setChecked(true);
  else other_->setChecked(true);
  emit ChoiceChanged();
}

QString ConnectionPage::Uri() const {
  QAbstractButton* checked = group_->checkedButton();
  if (!checked) return {};
  if (checked == other_) return otherUri_->text().trimmed();
  return checked->property("uri").toString();
}

bool ConnectionPage::SpeaksIpp() const { return printing::AnsweredIpp(answers_); }

// ---- DriverPage ----------------------------------------------------------------

DriverPage::DriverPage(QWidget* parent)
    : PortToolPage(tr("Choose the printer's driver"),
                   tr("The driver turns what you print into what the printer understands."),
                   parent) {
  suggested_ = new QRadioButton(this);
  suggested_->setObjectName(QStringLiteral("suggestedDriver"));
  pick_ = new QRadioButton(tr("&Choose a driver by make and model:"), this);
  pick_->setObjectName(QStringLiteral("pickDriver"));
  makes_ = new QComboBox(this);
  makes_->setObjectName(QStringLiteral("driverMakes"));
  models_ = ReportList({tr("Model")}, this);
  models_->setObjectName(QStringLiteral("driverModels"));
  Body()->addWidget(suggested_);
  Body()->addWidget(pick_);
  Body()->addWidget(makes_);
  Body()->addWidget(models_, 1);
  connect(suggested_, &QRadioButton::toggled, this, [this] {
    makes_->setEnabled(pick_->isChecked());
    models_->setEnabled(pick_->isChecked());
    emit ChoiceChanged();
  });
  connect(makes_, &QComboBox::currentIndexChanged, this, [this] { FillModels(); });
  connect(models_, &QTreeWidget::itemSelectionChanged, this, &DriverPage::ChoiceChanged);
}

void DriverPage::Show(const printing::DriverChoice& choice, const std::vector<printing::Driver>& all) {
  choice_ = choice;
  all_ = all;
  const bool suggested = !choice.driver.name.empty();
  suggested_->setText(suggested ? Q(printing::DescribeChoice(choice))
                                : tr("No driver matches this printer; choose one below."));
  suggested_->setEnabled(suggested);
  makes_->blockSignals(true);
  makes_->clear();
  for (const std::string& make : printing::DriverMakes(all)) makes_->addItem(Q(make));
  // Start the make list at the suggested driver's maker where there is one.
  if (const int make = makes_->findText(Q(choice.driver.make), Qt::MatchFixedString); make >= 0)
    makes_->setCurrentIndex(make);
  makes_->blockSignals(false);
  FillModels();
  (suggested ? suggested_ : pick_)->setChecked(true);
  makes_->setEnabled(pick_->isChecked());
  models_->setEnabled(pick_->isChecked());
  emit ChoiceChanged();
}

void DriverPage::FillModels() {
  models_->clear();
  for (const printing::Driver& d : printing::DriversOfMake(all_, makes_->currentText().toStdString())) {
    auto* item = new QTreeWidgetItem(models_, {Q(d.makeAndModel)});
    item->setData(0, Qt::UserRole, Q(d.name));
  }
  emit ChoiceChanged();
}

printing::DriverChoice DriverPage::Chosen() const {
  if (suggested_->isChecked()) return choice_;
  printing::DriverChoice picked;
  picked.source = printing::DriverSource::kUserPick;
  const QList<QTreeWidgetItem*> selected = models_->selectedItems();
  if (selected.isEmpty()) return picked;
  picked.driver.name = selected.first()->data(0, Qt::UserRole).toString().toStdString();
  picked.driver.makeAndModel = selected.first()->text(0).toStdString();
  picked.driver.make = makes_->currentText().toStdString();
  return picked;
}

// ---- QueueNamePage -------------------------------------------------------------

QueueNamePage::QueueNamePage(QWidget* parent)
    : PortToolPage(tr("Name the printer"),
                   tr("This is the name programs show for the printer. Press Create to set it "
                      "up."),
                   parent) {
  auto* label = new QLabel(tr("Printer &name:"), this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("queueName"));
  name_->setMaxLength(127);
  label->setBuddy(name_);
  default_ = new QCheckBox(tr("&Make this the default printer"), this);
  default_->setObjectName(QStringLiteral("makeDefault"));
  summary_ = PlainLabel(QString(), this);
  summary_->setObjectName(QStringLiteral("summary"));
  Body()->addWidget(label);
  Body()->addWidget(name_);
  Body()->addWidget(default_);
  Body()->addSpacing(8);
  Body()->addWidget(summary_);
  Body()->addStretch(1);
  connect(name_, &QLineEdit::textChanged, this, &QueueNamePage::ChoiceChanged);
}

void QueueNamePage::Show(const QString& suggestedName, const QString& summary) {
  if (name_->text().isEmpty()) name_->setText(suggestedName);
  summary_->setText(summary);
  emit ChoiceChanged();
}

QString QueueNamePage::Name() const { return name_->text().trimmed(); }
bool QueueNamePage::MakeDefault() const { return default_->isChecked(); }

// ---- FinishedPage --------------------------------------------------------------

FinishedPage::FinishedPage(QWidget* parent)
    : PortToolPage(tr("This PC is set up to print"), QString(), parent) {
  done_ = PlainLabel(QString(), this);
  done_->setObjectName(QStringLiteral("done"));
  testPage_ = new QPushButton(tr("&Print a test page"), this);
  testPage_->setObjectName(QStringLiteral("printTestPage"));
  Body()->addWidget(done_);
  Body()->addSpacing(8);
  Body()->addWidget(testPage_, 0, Qt::AlignLeft);
  Body()->addStretch(1);
}

void FinishedPage::Show(const QString& done) { done_->setText(done); }
