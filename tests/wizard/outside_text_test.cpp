// Texts from outside the wizard (SSIDs from the air, names and printer models
// from the print server) on every place they are shown: each must appear as
// the characters it has, never as markup, and never blow a tooltip or label
// up to the size its markup asks for.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <functional>
#include <wizard/controls/sort_list_ctrl.h>

#include "wizard_fixture.h"

namespace {

constexpr const char* kServer = "GP000001";
constexpr int kSaneSize = 1000;  // pixels; no name needs more either way

// What the user gets to see of `text` shown in `format`.
QString Rendered(const QString& text, Qt::TextFormat format) {
  if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
    return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}

// The size of the tooltip Qt draws for `tip`.
QSize ToolTipSize(const QString& tip) {
  QToolTip::showText(QPoint(20, 20), tip);
  QSize size;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) size = w->sizeHint();
  QToolTip::hideText();
  return size;
}

// One place a text was shown: what it must show, what it shows, and how
// large it is drawn.
struct Shown {
  QString where;
  QString want;
  QString text;
  QSize size;  // empty where the text sits in a fixed cell (a list's row)
};

void AddLabel(std::vector<Shown>& out, const QString& where, const QString& want,
              const QLabel* label) {
  if (!label) {
    out.push_back({where + " (missing)", want, QString(), QSize()});
    return;
  }
  out.push_back({where, want, Rendered(label->text(), label->textFormat()), label->sizeHint()});
}

// A list cell as drawn (item views draw their text plainly) and, where the
// cell has one, its tooltip.
void AddCell(std::vector<Shown>& out, const QString& where, const QString& want,
             const QTreeWidgetItem* item, int column) {
  if (!item) {
    out.push_back({where + " (missing)", want, QString(), QSize()});
    return;
  }
  out.push_back({where, want, item->text(column), QSize()});
  const QString tip = item->toolTip(column);
  if (!tip.isEmpty())
    out.push_back({where + " tooltip", want, Rendered(tip, Qt::AutoText), ToolTipSize(tip)});
}

// Texts from outside: an SSID (up to 32 bytes), a print server name (up to
// 20) and a printer model with its status line.
struct Hostile {
  std::string ssid;
  std::string name;
  std::string model;
};

class OutsideText : public WizardFixture {
 public:
  void SetUp() override {
    WizardFixture::SetUp();
    // The network list keeps its column widths in QSettings: not the user's.
    ASSERT_TRUE(settingsDir.isValid());
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, settingsDir.path());
  }
  void TearDown() override {
    sheet.reset();
    const QString userPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, userPath);
    WizardFixture::TearDown();
  }

  // A print server named as `h` says, seeing one network of its SSID, with
  // a printer of its model; found by the search as a page would find it.
  void ServerWith(const Hostile& h) {
    auto server = qvrsim::DeviceSetup::make(kServer, h.name);
    qvrsim::SurveyNetwork network;
    network.ssid = h.ssid;
    network.mac = "00904c5e6f70";
    server.survey = {network};
    ASSERT_TRUE(sim.addDevice(server));
    Discover();
    ASSERT_EQ(state.foundIds.size(), 1u);
    state.deviceConfig.serverName = h.name;
    state.deviceConfig.ipAddress = "192.168.1.20";
    state.deviceConfig.subnetMask = "255.255.255.0";
    state.printerModel = {h.model, "None"};
    state.printerStatus = {h.model, ""};
  }

  // Every place the wizard shows the name, SSID or model.
  std::vector<Shown> Places(const Hostile& h) {
    const QString ssid = QString::fromStdString(h.ssid);
    const QString name = QString::fromStdString(h.name);
    const QString model = QString::fromStdString(h.model);
    std::vector<Shown> out;
    OpenAt(kIndexServerList);
    auto* servers = ControlOf<QTreeWidget>(kIndexServerList, 1001);
    AddCell(out, "server list name", name, servers ? servers->topLevelItem(0) : nullptr, 0);
    sheet->SetActivePage(kIndexPrinters);
    auto* printers = ControlOf<QTreeWidget>(kIndexPrinters, 1009);
    AddCell(out, "printer list model", model, printers ? printers->topLevelItem(0) : nullptr, 1);
    AddCell(out, "printer list status", model, printers ? printers->topLevelItem(0) : nullptr, 2);
    sheet->SetActivePage(kIndexNetwork);
    QCoreApplication::sendPostedEvents();  // the activation's survey
    EXPECT_TRUE(WaitForButtons());
    auto* networks = ControlOf<SortListCtrl>(kIndexNetwork, 1006);
    AddCell(out, "network list SSID", ssid, networks ? networks->topLevelItem(0) : nullptr, 0);
    sheet->SetActivePage(kIndexAddress);
    auto* nameEdit = ControlOf<QLineEdit>(kIndexAddress, 1038);
    out.push_back({"address page name", name, nameEdit ? nameEdit->text() : QString(), QSize()});
    // The network page took the print server's own settings in; the SSID
    // the summary shows is the one the user chose from the list.
    state.deviceConfig.ssid = h.ssid;
    sheet->SetActivePage(kIndexSummary);
    AddLabel(out, "summary name", name, ControlOf<QLabel>(kIndexSummary, 1042));
    AddLabel(out, "summary SSID", ssid, ControlOf<QLabel>(kIndexSummary, 1104));
    auto* summaryPrinters = ControlOf<QTreeWidget>(kIndexSummary, 1009);
    AddCell(out, "summary printer model", model,
            summaryPrinters ? summaryPrinters->topLevelItem(0) : nullptr, 1);
    sheet.reset();

    // A message quoting the name, built as every message box is.
    const QString quoted = QStringLiteral("Print server %1 does not answer.").arg(name);
    auto box = MessageBoxFor(PageMessage(quoted));
    AddLabel(out, "message box", quoted,
             box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
    return out;
  }

  QTemporaryDir settingsDir;
};

TEST_F(OutsideText, shouldShowHostileNamesAsTheirCharactersEverywhere) {
  const Hostile cases[] = {
      {"<img width=4000 height=3000 src>", "<img width=4000 src>",
       "<img width=4000 height=3000 src=x>"},
      {"<b>bold</b>", "<b>bold</b>", "<b>LaserJet</b>"},
      {"<a href=x>link</a>", "<a href=x>link</a>", "<a href=x>LaserJet</a>"},
      {"&amp;", "&amp;", "&lt;LaserJet&gt;"},
      {"<h1>x</h1>  2  blanks", "<h1>x</h1>  2  sp", "<table width=3000><tr><td>x"},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.ssid);
    ServerWith(h);
    const std::vector<Shown> shown = Places(h);
    ASSERT_GE(shown.size(), 9u);
    for (const Shown& s : shown) {
      EXPECT_EQ(s.text, s.want) << s.where.toStdString();
      EXPECT_LT(s.size.width(), kSaneSize) << s.where.toStdString();
      EXPECT_LT(s.size.height(), kSaneSize) << s.where.toStdString();
    }
    ASSERT_TRUE(sim.removeDevice(kServer));
  }
}

}  // namespace
