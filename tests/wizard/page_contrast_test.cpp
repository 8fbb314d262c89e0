// Every text the wizard shows stays readable whatever colours the desktop
// hands the application: each page state is pictured under the default, a dark
// and a high-contrast palette, and every shown text's colour is held against
// the background it is drawn on (the colour that covers most of its control in
// the picture). WCAG's 4.5:1 is the bar.
#include "every_page_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <cmath>
#include <map>

#include "wizard/property_page.h"
#include "wizard/wizard_state.h"
#include "wizard_fixture.h"

namespace {

constexpr double kLeastContrast = 4.5;

double Luminance(const QColor& c) {
  auto channel = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the text is drawn on: the colour that covers most of `rect` in
// `picture`, inside the control's frame. A style may fill a button with a
// gradient, so colours are counted in bands of 16 levels a channel and the
// band that wins gives its mean colour.
QColor Background(const QImage& picture, const QRect& rect) {
  QRect inside = rect.intersected(picture.rect());
  if (inside.width() > 12 && inside.height() > 12) inside.adjust(4, 4, -4, -4);
  struct Band {
    int count = 0;
    long r = 0, g = 0, b = 0;
  };
  std::map<QRgb, Band> bands;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb rgb = picture.pixel(x, y);
      Band& band = bands[rgb & 0xF0F0F0u];
      ++band.count;
      band.r += qRed(rgb);
      band.g += qGreen(rgb);
      band.b += qBlue(rgb);
    }
  const Band* most = nullptr;
  for (const auto& [key, band] : bands)
    if (!most || band.count > most->count) most = &band;
  if (!most) return Qt::white;
  return QColor(int(most->r / most->count), int(most->g / most->count), int(most->b / most->count));
}

QColor Foreground(const QWidget* w, QPalette::ColorRole role) {
  const QPalette::ColorGroup group = w->isEnabled() ? QPalette::Active : QPalette::Disabled;
  return w->palette().color(group, role);
}

class ContrastCheck {
 public:
  ContrastCheck(const QWidget* window, const QString& picture)
      : window_(window), picture_(picture), image_(const_cast<QWidget*>(window)->grab().toImage()) {
    const qreal ratio = image_.devicePixelRatio();
    scale_ = ratio > 0 ? ratio : 1.0;
  }

  void Check(const QWidget* w, const QRect& localRect, const QColor& text, const QString& what) {
    const QRect inWindow(w->mapTo(window_, localRect.topLeft()), localRect.size());
    const QRect pixels(int(inWindow.x() * scale_), int(inWindow.y() * scale_),
                       int(inWindow.width() * scale_), int(inWindow.height() * scale_));
    const QColor background = Background(image_, pixels);
    const double contrast = Contrast(text, background);
    if (contrast < kLeastContrast)
      problems << QStringLiteral("%1: %2 \"%3\": %4 on %5 is %6:1")
                      .arg(picture_, w->objectName(), what, text.name(), background.name())
                      .arg(contrast, 0, 'f', 2);
  }

  void CheckWidget(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) {
      if (!label->text().trimmed().isEmpty())
        Check(w, w->rect(), Foreground(w, w->foregroundRole()), label->text());
    } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
      if (!button->text().trimmed().isEmpty())
        Check(w, w->rect(), Foreground(w, w->foregroundRole()), button->text());
    } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
      if (!edit->text().isEmpty()) Check(w, w->rect(), Foreground(w, QPalette::Text), edit->text());
    } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
      if (!combo->currentText().isEmpty())
        Check(w, w->rect(), Foreground(w, combo->isEditable() ? QPalette::Text : QPalette::ButtonText),
              combo->currentText());
    } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
      if (!group->title().isEmpty())
        Check(w, QRect(0, 0, w->width(), w->fontMetrics().height()),
              Foreground(w, QPalette::WindowText), group->title());
    } else if (auto* list = qobject_cast<const QTreeWidget*>(w)) {
      CheckList(list);
    }
  }

  QStringList problems;

 private:
  void CheckList(const QTreeWidget* list) {
    const QWidget* viewport = list->viewport();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      const QTreeWidgetItem* item = list->topLevelItem(row);
      if (item->text(0).trimmed().isEmpty()) continue;
      const QRect rect = list->visualItemRect(item);
      if (!rect.isValid() || !viewport->rect().intersects(rect)) continue;
      const QPalette::ColorRole role =
          item->isSelected() ? QPalette::HighlightedText : QPalette::Text;
      const QColor text = item->foreground(0).style() != Qt::NoBrush
                              ? item->foreground(0).color()
                              : Foreground(list, role);
      Check(viewport, rect.intersected(viewport->rect()), text, item->text(0));
    }
    const QHeaderView* header = list->header();
    if (header->isVisible())
      Check(header, header->rect(), Foreground(header, QPalette::ButtonText),
            list->headerItem()->text(0));
  }

  const QWidget* window_;
  QString picture_;
  QImage image_;
  qreal scale_ = 1.0;
};

QStringList ContrastProblems(const QWidget* window, const QString& picture) {
  ContrastCheck check(window, picture);
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0) continue;
    check.CheckWidget(w);
  }
  return check.problems;
}

QPalette DarkDesktop() {
  // Breeze Dark's main roles, as a desktop theme hands them to applications.
  QPalette p(QColor(0xFC, 0xFC, 0xFC), QColor(0x31, 0x36, 0x3B), QColor(0x40, 0x46, 0x4C),
             QColor(0x1B, 0x1E, 0x20), QColor(0x2A, 0x2E, 0x32), QColor(0xFC, 0xFC, 0xFC),
             Qt::white, QColor(0x1B, 0x1E, 0x20), QColor(0x2A, 0x2E, 0x32));
  p.setColor(QPalette::ButtonText, QColor(0xFC, 0xFC, 0xFC));
  p.setColor(QPalette::Highlight, QColor(0x3D, 0xAE, 0xE9));
  p.setColor(QPalette::HighlightedText, QColor(0xFC, 0xFC, 0xFC));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6E, 0x71, 0x73));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6E, 0x71, 0x73));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6E, 0x71, 0x73));
  return p;
}

QPalette HighContrastDesktop() {
  QPalette p(Qt::white, Qt::black, Qt::white, Qt::white, Qt::gray, Qt::white, Qt::yellow,
             Qt::black, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Highlight, QColor(0x1A, 0xEB, 0xFF));
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x3F, 0xF2, 0x3F));
  return p;
}

struct DesktopColours {
  const char* name;
  QPalette (*palette)();
};

const DesktopColours kDesktops[] = {
    {"default", [] { return QPalette(); }},
    {"dark", DarkDesktop},
    {"highContrast", HighContrastDesktop},
};

class PageContrast : public ::testing::TestWithParam<DesktopColours> {};

TEST_P(PageContrast, shouldKeepEveryShownTextReadableOnEveryPageState) {
  const QPalette desktop = QApplication::palette();
  QApplication::setPalette(GetParam().palette());
  QStringList problems;
  int pictures = 0;
  const EveryPageState run =
      PictureEveryPageState([&](const QString& picture, const CPropertyPageEx& page) {
        ++pictures;
        problems << ContrastProblems(page.window(), picture);
      });
  QApplication::setPalette(desktop);
  ASSERT_FALSE(run.pictures.isEmpty()) << run.error.toStdString();
  EXPECT_EQ(pictures, run.pictures.size());
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// Walking the wizard with the keyboard: wherever a page leaves the focus, on
// its activation and once its work has ended, it is on a control that is
// shown and enabled, and a list that has it shows a current row.
TEST(PageFocus, shouldLeaveTheFocusWhereThePersonCanSeeIt) {
  QStringList problems;
  const EveryPageState run = PictureEveryPageState(
      [&](const QString& picture, const CPropertyPageEx& page) {
        const QWidget* focus = page.window()->focusWidget();
        if (!focus) return;
        if (!focus->isVisibleTo(page.window()) || !focus->isEnabled())
          problems << picture + QStringLiteral(": the focus is on %1, which is %2")
                                    .arg(focus->objectName(),
                                         focus->isEnabled() ? QStringLiteral("hidden")
                                                            : QStringLiteral("disabled"));
        if (auto* list = qobject_cast<const QAbstractItemView*>(focus))
          if (list->model() && list->model()->rowCount() > 0 && !list->currentIndex().isValid())
            problems << picture + QStringLiteral(": the list %1 has the focus but no current row")
                                      .arg(focus->objectName());
      });
  ASSERT_FALSE(run.pictures.isEmpty()) << run.error.toStdString();
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, PageContrast, ::testing::ValuesIn(kDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
