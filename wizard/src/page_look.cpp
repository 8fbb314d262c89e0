#include "wizard/page_look.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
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
// title may not fit its box. It then grows to the right edge of the page, and
// down only if it still does not fit.
void FitTitle(QWidget* page, QWidget* title) {
  auto* label = qobject_cast<QLabel*>(title);
  if (!label) return;
  const QFontMetrics metrics(label->font());
  const int wanted = metrics.horizontalAdvance(label->text()) + 4;
  if (wanted <= label->width()) return;
  const int room = page->width() - label->x() - 4;
  const int width = std::max(label->width(), std::min(wanted, room));
  int height = label->height();
  if (wanted > width) {
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, label->text());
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
