#include "wizard/page_look.h"

#include "wizard/page_mnemonics.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QTreeWidget>
#include <QWidget>

#include "wizard/wizard_state.h"

PageLook PageLook::ForStep(int current) {
  static constexpr int kSteps[] = {IDC_STEP_GET_READY, IDC_STEP_CONNECT, IDC_STEP_ACTIVATE,
                                   IDC_STEP_VERIFY};
  PageLook look;
  look.titles = {IDC_TITLE};
  look.currentStep = current;
  bool before = true;
  for (int id : kSteps) {
    if (id == current) {
      before = false;
      continue;
    }
    (before ? look.finishedSteps : look.otherSteps).push_back(id);
  }
  return look;
}

QPalette WizardPalette() {
  const QColor text(Qt::black);
  const QColor page(Qt::white);
  const QColor face(0xEF, 0xEF, 0xEF);
  const QColor grey(0x66, 0x66, 0x66);
  // windowText, button, light, dark, mid, text, bright text, base, window
  QPalette palette(text, face, Qt::white, face.darker(150), face.darker(130), text, Qt::white,
                   page, page);
  palette.setColor(QPalette::Midlight, face.darker(110));
  palette.setColor(QPalette::Shadow, face.darker(200));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
  palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, grey);
  palette.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xCC));
  palette.setColor(QPalette::LinkVisited, QColor(0x55, 0x1A, 0x8B));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                   QPalette::HighlightedText, QPalette::PlaceholderText})
    palette.setColor(QPalette::Disabled, role, grey);
  palette.setColor(QPalette::Disabled, QPalette::Base, face);
  palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
  palette.setColor(QPalette::Disabled, QPalette::HighlightedText, text);
  return palette;
}

const QFont& SharedFont(const WizardState& state, PageFont which) {
  switch (which) {
    case PageFont::Step: return state.stepFont;
    case PageFont::CurrentStep: return state.currentStepFont;
    case PageFont::Body: return state.bodyFont;
    case PageFont::Title: return state.titleFont;
    case PageFont::BoldBody: return state.boldBodyFont;
  }
  return state.bodyFont;
}

namespace {

QWidget* FindControl(QWidget* page, int id) {
  return page->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

bool Contains(const std::vector<int>& ids, int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The templates were laid out for MS Sans Serif; with a wider fallback face a
// title may not fit its box. A title laid out for two lines wraps within them;
// one that does not fit grows to the right edge of the page; if that is not
// enough, the face is narrowed (down to kNarrowestTitle percent of its width)
// so that the title stays on its line, and only a title that does not fit
// even so wraps and grows down.
constexpr int kNarrowestTitle = 80;

void FitTitle(QWidget* page, QWidget* title) {
  auto* label = qobject_cast<QLabel*>(title);
  if (!label) return;
  // A title that names the list under it shows its mnemonic without the '&'.
  const QString text = label->buddy() ? WithoutMnemonic(label->text()) : label->text();
  auto needs = [&text](const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(text) + 4;
  };
  const int wanted = needs(label->font());
  if (wanted <= label->width()) return;
  // A title laid out for two lines may use them.
  const QFontMetrics metrics(label->font());
  if (label->height() >= 2 * metrics.lineSpacing() &&
      metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, text).height() <=
          label->height())
    return;
  const int room = std::max(label->width(), page->width() - label->x() - 4);
  if (wanted > room) {
    QFont narrow = label->font();
    for (int stretch = 99; stretch >= kNarrowestTitle; --stretch) {  // as wide as fits
      narrow.setStretch(stretch);
      if (needs(narrow) <= room) {
        label->setFont(narrow);
        label->resize(needs(narrow), label->height());
        return;
      }
    }
  }
  const int width = std::min(wanted, room);
  int height = label->height();
  if (wanted > width) {
    const QRect needed =
        QFontMetrics(label->font()).boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, text);
    height = std::max(height, needed.height() + 2);
  }
  label->resize(width, height);
}

}  // namespace

void ApplyPageLook(QWidget* page, const WizardState& state, const PageLook& look) {
  // White backgrounds for the page and every control on it.
  QPalette palette = page->palette();
  palette.setBrush(QPalette::Window, state.pageBrush);
  palette.setColor(QPalette::Base, Qt::white);
  page->setPalette(palette);
  page->setAutoFillBackground(true);

  auto setFont = [&](int id, PageFont which) {
    if (QWidget* w = FindControl(page, id)) w->setFont(SharedFont(state, which));
  };
  for (int id : look.titles) {
    setFont(id, PageFont::Title);
    if (QWidget* w = FindControl(page, id)) {
      QPalette p = w->palette();
      p.setColor(QPalette::WindowText, kTitleColor);
      w->setPalette(p);
      FitTitle(page, w);
    }
  }
  if (look.currentStep) setFont(look.currentStep, PageFont::CurrentStep);
  for (int id : look.finishedSteps) {
    setFont(id, PageFont::Step);
    if (QWidget* w = FindControl(page, id)) w->setEnabled(false);
  }
  for (int id : look.otherSteps) setFont(id, PageFont::Step);
  for (int id : look.body) setFont(id, PageFont::Body);
  for (int id : look.boldBody) setFont(id, PageFont::BoldBody);

  if (look.bodyForEveryOther) {
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      bool ok = false;
      int id = w->objectName().toInt(&ok);
      if (ok && (Contains(look.titles, id) || id == look.currentStep ||
                 Contains(look.finishedSteps, id) || Contains(look.otherSteps, id) ||
                 Contains(look.boldBody, id)))
        continue;
      w->setFont(state.bodyFont);
    }
  }
}

namespace {
// Text is laid out at fractional widths; a column one pixel short elides it.
int TextWidth(const QFont& font, const QString& text) {
  return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}
}  // namespace

int ListHeadingNeeds(const QTreeWidget* list, int column) {
  const QHeaderView* header = list->header();
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  return TextWidth(header->font(), list->headerItem()->text(column)) + 2 * margin;
}

int ListCellNeeds(const QTreeWidget* list, const QString& text) {
  // The item view keeps the focus frame's margin and one pixel on each side.
  const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
  return TextWidth(list->font(), text) + 2 * margin;
}

void FitListColumns(QWidget* page) {
  for (QTreeWidget* list : page->findChildren<QTreeWidget*>(Qt::FindDirectChildrenOnly)) {
    if (list->inherits("SortListCtrl")) continue;
    const int count = list->columnCount();
    std::vector<int> width, needs;
    for (int c = 0; c < count; ++c) {
      width.push_back(list->columnWidth(c));
      int n = ListHeadingNeeds(list, c);
      for (int row = 0; row < list->topLevelItemCount(); ++row)
        n = std::max(n, ListCellNeeds(list, list->topLevelItem(row)->text(c)));
      needs.push_back(n);
    }
    for (std::size_t c = 0; c < width.size(); ++c) {
      int missing = needs[c] - width[c];
      while (missing > 0) {
        // From the column with the most room to spare, as much as it can give.
        std::size_t donor = c;
        int spare = 0;
        for (std::size_t d = 0; d < width.size(); ++d)
          if (d != c && width[d] - needs[d] > spare) {
            donor = d;
            spare = width[d] - needs[d];
          }
        if (donor == c) break;
        const int take = std::min(spare, missing);
        width[donor] -= take;
        width[c] += take;
        missing -= take;
      }
    }
    for (int c = 0; c < count; ++c)
      if (list->columnWidth(c) != width[std::size_t(c)])
        list->setColumnWidth(c, width[std::size_t(c)]);
  }
}
