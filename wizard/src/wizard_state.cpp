#include "wizard/wizard_state.h"

#include <resources/dialog_templates.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <fontconfig/fontconfig.h>

namespace {

// The family fontconfig gives the pages' fallback "Sans Serif", as Qt would
// resolve it, or an empty text when it has none or Qt does not list it.
// Asking fontconfig spares loading a font only to learn its family name.
QString FontconfigFamily(const QString& family, const QStringList& known) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return QString();
  const QByteArray name = family.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  QString found;
  FcChar8* matched = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch)
    found = QString::fromUtf8(reinterpret_cast<const char*>(matched));
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return known.contains(found, Qt::CaseInsensitive) ? found : QString();
}

}  // namespace

QString PageFontFamily() {
  static const QString family = [] {
    // The families Qt knows (loading them starts fontconfig, which the
    // pages need anyway).
    const QStringList known = QFontDatabase::families();
    const QString wanted = QStringLiteral("MS Sans Serif");
    if (known.contains(wanted, Qt::CaseInsensitive)) return wanted;
    const QString sans = QStringLiteral("Sans Serif");
    if (QString found = FontconfigFamily(sans, known); !found.isEmpty()) return found;
    QFont fallback;
    fallback.setStyleHint(QFont::SansSerif);
    fallback.setFamily(sans);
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
  // The page fonts grow with the desktop's text, as the dialog units do.
  const qreal scale = DesktopTextScale();
  const auto pixels = [scale](int usual) { return qRound(usual * scale); };
  state.stepFont = MakePageFont(pixels(10), 400);
  state.currentStepFont = MakePageFont(pixels(10), 700);
  state.bodyFont = MakePageFont(pixels(13), 400);
  state.titleFont = MakePageFont(pixels(15), 600);
  state.boldBodyFont = MakePageFont(pixels(13), 700);
  state.pageBrush = QBrush(QColor(255, 255, 255), Qt::SolidPattern);
}
