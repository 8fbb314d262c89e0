#include "wizard/page_renderer.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <resources/dialog_templates.h>
#include <resources/pictures.h>

#include "wizard/file_dialog_service.h"
#include "wizard/message_service.h"
#include "wizard/page_look.h"
#include "wizard/process_launcher.h"
#include "wizard/property_page.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"

void FillSampleState(WizardState& state) {
  state.deviceConfig.serverName = "PS-1A2B3C";
  state.deviceConfig.ssid = "Home Network";
  state.deviceConfig.securityMode = kSecurityWpaPsk;
  state.deviceConfig.keyLength = 32;
  state.deviceConfig.subnetMask = "255.255.255.0";
  state.deviceConfig.ipAddress = "192.168.1.120";
  state.selectedAddress = "192.168.1.120";
  state.selectedDeviceId = "GP1A2B3C";
  state.printerModel = {"HP LaserJet 1020", "None"};
  state.printerStatus = {"Ready", ""};
  state.foundIds = {"GP1A2B3C", "GP4D5E6F"};
  state.foundNames = {"PS-1A2B3C", "PS-4D5E6F"};
  state.foundAddresses = {"192.168.1.120", "192.168.1.121"};
  state.foundModels = {"QVR4210", "QVR4210"};
}

PageRenderStates DefaultPageRenderStates() {
  PageRenderStates states;
  // The security page as the user sees it after choosing each security in its
  // combo box (1092): the WEP choices show the key radios and one of the two
  // stacked groups of key fields.
  const char* const choices[] = {"disable", "wep64", "wep128", "wpa-psk"};
  for (int i = 0; i < 4; ++i)
    states[kDialogSecurity].push_back({QString::fromLatin1(choices[i]), [i](CPropertyPageEx& page,
                                                                           WizardState&) {
      if (auto* security = page.findChild<QComboBox*>(QStringLiteral("1092")))
        security->setCurrentIndex(i);
    }});
  // The device pages add their states here ("searching", "message", ...), e.g.
  //   states[kDialogDetect].push_back({"searching", [](CPropertyPageEx& page, WizardState&) {
  //     static_cast<DetectionPage&>(page).ShowSearching(); }});
  return states;
}

namespace {

// ---- Layout checks ---------------------------------------------------------

constexpr double kSmallestShare = 0.75;  // of the template's width or height

QString Id(const QWidget* w) { return w->objectName(); }

const ControlTemplate* TemplateOf(const DialogTemplate& dialog, const QWidget* w) {
  bool isNumber = false;
  const int id = w->objectName().toInt(&isNumber);
  if (isNumber) {
    for (const ControlTemplate& c : dialog.controls)
      if (c.id == id) return &c;
    return nullptr;
  }
  // Controls without an ID are named "static<index in the template>".
  const QString name = w->objectName();
  if (!name.startsWith(QLatin1String("static"))) return nullptr;
  const qsizetype index = name.mid(6).toLongLong(&isNumber);
  if (!isNumber || index < 0 || index >= qsizetype(dialog.controls.size())) return nullptr;
  return &dialog.controls[std::size_t(index)];
}

QString WithoutMnemonic(QString text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == QLatin1Char('&')) text.remove(i, 1);
  return text;
}

QString WithoutTrailingBlanks(QString text) {
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return text;
}

QString Size(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

int LabelTextFlags(const QLabel* label) {
  return int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
}

// Where a static's text is drawn, in the page's coordinates (clipped to it).
QRect LabelTextRect(const QLabel* label) {
  const QFontMetrics metrics(label->font());
  const QRect inside = label->contentsRect();
  const QRect text = metrics.boundingRect(inside, LabelTextFlags(label), label->text());
  return text.intersected(label->rect()).translated(label->pos());
}

void CheckLabelText(const QLabel* label, const ControlTemplate* t, const QRect& templatePixels,
                    QStringList& out) {
  const QString text = WithoutTrailingBlanks(label->text());
  if (text.isEmpty() || label->textFormat() == Qt::RichText) return;
  const QFontMetrics metrics(label->font());
  const QRect inside = label->contentsRect();
  const int laidOutHeight = t ? templatePixels.height() : label->height();
  if (laidOutHeight < 2 * metrics.lineSpacing()) {
    // Laid out for one line: the text must be on one line, whole.
    const int needed = int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text)));
    if (needed > inside.width() + 1)
      out << QStringLiteral("%1: text needs %2 px on one line, has %3 (\"%4\")")
                 .arg(Id(label))
                 .arg(needed)
                 .arg(inside.width())
                 .arg(text);
    else if (metrics.height() > inside.height() + 1)
      out << QStringLiteral("%1: text needs %2 px of height, has %3 (\"%4\")")
                 .arg(Id(label))
                 .arg(metrics.height())
                 .arg(inside.height())
                 .arg(text);
    return;
  }
  const QRect needed = metrics.boundingRect(QRect(inside.x(), inside.y(), inside.width(), 100000),
                                            LabelTextFlags(label), text);
  if (needed.height() > inside.height() + 1 || needed.width() > inside.width() + 1)
    out << QStringLiteral("%1: text needs %2, has %3 (\"%4\")")
               .arg(Id(label), Size(needed.size()), Size(inside.size()), text);
}

void CheckButtonText(const QAbstractButton* button, QStringList& out) {
  const QString text = WithoutMnemonic(button->text());
  if (text.isEmpty()) return;
  const QFontMetrics metrics(button->font());
  const int textWidth = int(std::ceil(QFontMetricsF(button->font()).horizontalAdvance(text)));
  int needed = 0, room = 0;
  if (qobject_cast<const QPushButton*>(button)) {
    needed = textWidth + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    room = button->width();
  } else {
    // A choice: the text goes where the style puts it, after the mark.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    needed = textWidth;
    room = button->style()
               ->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                &option, button)
               .width();
  }
  if (needed > room)
    out << QStringLiteral("%1: text needs %2 px, has %3 (\"%4\")")
               .arg(Id(button))
               .arg(needed)
               .arg(room)
               .arg(text);
  if (metrics.height() > button->height() + 1)
    out << QStringLiteral("%1: text needs %2 px of height, has %3")
               .arg(Id(button))
               .arg(metrics.height())
               .arg(button->height());
}

void CheckListColumns(const QTreeWidget* list, QStringList& out) {
  const QHeaderView* header = list->header();
  // The sortable list's widths are the user's (saved between runs); only its
  // headings are checked. A plain list must show its cells whole.
  const bool cells = !list->inherits("SortListCtrl");
  for (int column = 0; column < list->columnCount(); ++column) {
    if (header->isSectionHidden(column)) continue;
    const int width = header->sectionSize(column);
    const QString heading = list->headerItem()->text(column);
    if (ListHeadingNeeds(list, column) > width)
      out << QStringLiteral("%1: column heading \"%2\" is cut (%3 px)")
                 .arg(Id(list), heading)
                 .arg(width);
    if (!cells) continue;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      const QString text = list->topLevelItem(row)->text(column);
      if (ListCellNeeds(list, text) > width)
        out << QStringLiteral("%1: column \"%2\" cuts \"%3\" (%4 px)")
                   .arg(Id(list), heading, text)
                   .arg(width);
    }
  }
}

// What a control shows of itself, in the page's coordinates: the text of a
// static, the check mark and text of a choice, the whole of anything else.
struct Shown {
  const QWidget* widget;
  QRect rect;
  bool text;
};

bool ShownContent(const QWidget* w, Shown* shown) {
  if (qobject_cast<const QGroupBox*>(w)) return false;  // frames others by design
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (!label->pixmap().isNull()) {
      *shown = {w, w->geometry(), false};
      return true;
    }
    if (WithoutTrailingBlanks(label->text()).isEmpty()) return false;
    *shown = {w, LabelTextRect(label), true};
    return true;
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(w);
      button && !qobject_cast<const QPushButton*>(w)) {
    QRect r = w->geometry();
    r.setWidth(std::min(r.width(), button->sizeHint().width()));
    *shown = {w, r, false};
    return true;
  }
  *shown = {w, w->geometry(), false};
  return true;
}

// The least gap between two texts on one line: half a blank, at least 2 px.
int LeastGap(const QWidget* w) {
  const QFontMetrics metrics(w->font());
  return std::max(2, int(std::ceil(metrics.horizontalAdvance(QLatin1Char(' ')) / 2.0)));
}

void CheckOverlaps(const std::vector<Shown>& shown, QStringList& out) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const Shown& a = shown[i];
      const Shown& b = shown[j];
      if (a.rect.intersects(b.rect)) {
        out << QStringLiteral("%1 overlaps %2").arg(Id(a.widget), Id(b.widget));
        continue;
      }
      if (!a.text || !b.text) continue;
      const bool sameLine = a.rect.top() <= b.rect.bottom() && b.rect.top() <= a.rect.bottom();
      if (!sameLine) continue;
      const Shown& left = a.rect.left() <= b.rect.left() ? a : b;
      const Shown& right = &left == &a ? b : a;
      const int gap = right.rect.left() - left.rect.right() - 1;
      if (gap < LeastGap(left.widget))
        out << QStringLiteral("%1 runs into %2 (%3 px apart)")
                   .arg(Id(left.widget), Id(right.widget))
                   .arg(gap);
    }
  }
}

QString PictureName(int index, const CPropertyPageEx* page, const QString& state) {
  QString name = QStringLiteral("%1-%2-%3")
                     .arg(index, 2, 10, QLatin1Char('0'))
                     .arg(page->DialogId())
                     .arg(QString::fromUtf8(page->metaObject()->className()));
  if (!state.isEmpty()) name += QLatin1Char('-') + state;
  return name + QStringLiteral(".png");
}

}  // namespace

QStringList FindLayoutProblems(const QWidget* page, const DialogTemplate& dialog) {
  QStringList out;
  const QSize base = DialogBaseUnits(page->font());
  std::vector<Shown> shown;
  for (const QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisibleTo(page)) continue;
    const ControlTemplate* t = TemplateOf(dialog, w);
    const QRect templatePixels =
        t ? DialogUnitsToPixels(QRect(t->x, t->y, t->w, t->h), base) : QRect();
    if (t) {
      const bool ownHeight = qobject_cast<const QComboBox*>(w) != nullptr;
      if (w->width() < kSmallestShare * templatePixels.width() ||
          (!ownHeight && w->height() < kSmallestShare * templatePixels.height()))
        out << QStringLiteral("%1: shown at %2, its template is %3")
                   .arg(Id(w), Size(w->size()), Size(templatePixels.size()));
    }
    if (!page->rect().contains(w->geometry()))
      out << QStringLiteral("%1: reaches outside the page").arg(Id(w));
    if (const auto* label = qobject_cast<const QLabel*>(w))
      CheckLabelText(label, t, templatePixels, out);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
      CheckButtonText(button, out);
    else if (const auto* combo = qobject_cast<const QComboBox*>(w);
             combo && combo->sizeHint().width() > combo->width() + 1)
      out << QStringLiteral("%1: items need %2 px, has %3")
                 .arg(Id(w))
                 .arg(combo->sizeHint().width())
                 .arg(combo->width());
    else if (const auto* list = qobject_cast<const QTreeWidget*>(w))
      CheckListColumns(list, out);
    Shown s;
    if (ShownContent(w, &s)) shown.push_back(s);
  }
  CheckOverlaps(shown, out);
  return out;
}

QStringList RenderPages(WizardState& state, const QString& dir, QString* error,
                        QStringList* problems, const PageRenderStates& states) {
  QDir out(dir);
  if (!out.exists() && !QDir().mkpath(dir)) {
    if (error) *error = QStringLiteral("cannot create %1").arg(dir);
    return {};
  }
  RecordingMessageService messages;
  FixedFileDialogService fileDialog;
  RecordingStarter programs;
  WizardServices services;
  services.messages = &messages;
  services.fileDialog = &fileDialog;
  services.programs = &programs;
  auto sheet = BuildWizardSheet(WizardContext{state, services});
  sheet->SetHeaderBitmap(WizardBitmap(kBitmapBannerSmall));
  sheet->show();
  QStringList written;
  QStringList found;
  auto picture = [&](int index, const QString& stateName) {
    QApplication::processEvents();
    CPropertyPageEx* page = sheet->GetPage(index);
    const QString name = PictureName(index, page, stateName);
    const QString path = out.filePath(name);
    if (!sheet->grab().save(path)) {
      if (error) *error = QStringLiteral("cannot write %1").arg(path);
      return false;
    }
    written << path;
    if (const DialogTemplate* dialog = FindDialogTemplate(page->DialogId()))
      for (const QString& problem : FindLayoutProblems(page, *dialog))
        found << name + QStringLiteral(": ") + problem;
    return true;
  };
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    sheet->SetActivePage(i);
    if (!picture(i, QString())) return {};
    const auto pageStates = states.find(sheet->GetPage(i)->DialogId());
    if (pageStates == states.end()) continue;
    for (const RenderState& s : pageStates->second) {
      sheet->SetActivePage(i);  // each state from the page as activation leaves it
      if (s.enter) s.enter(*sheet->GetPage(i), state);
      if (!picture(i, s.name)) return {};
    }
  }
  sheet->hide();
  if (problems)
    *problems << found;
  else
    for (const QString& problem : found) qWarning().noquote() << problem;
  return written;
}
