#include "wizard/wizard_state.h"

#include <QFontDatabase>
#include <QFontInfo>

QString PageFontFamily() {
  static const QString family = [] {
    const QString wanted = QStringLiteral("MS Sans Serif");
    if (QFontDatabase::hasFamily(wanted)) return wanted;
    QFont fallback;
    fallback.setStyleHint(QFont::SansSerif);
    fallback.setFamily(QStringLiteral("Sans Serif"));
    return QFontInfo(fallback).family();
  }();
  return family;
}

QFont MakePageFont(int pixelHeight, int weight) {
  QFont font(PageFontFamily());
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

void MakePageStyle(WizardState& state) {
  state.stepFont = MakePageFont(10, 400);
  state.currentStepFont = MakePageFont(10, 700);
  state.bodyFont = MakePageFont(13, 400);
  state.titleFont = MakePageFont(15, 600);
  state.boldBodyFont = MakePageFont(13, 700);
  state.pageBrush = QBrush(QColor(255, 255, 255), Qt::SolidPattern);
}
