// A desktop whose text was made larger gets a larger wizard: the page fonts,
// the dialog-unit layout, the banner and the check marks grow with the text,
// and nothing on any page state is cut or overlaps.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <resources/dialog_templates.h>

#include "wizard/page_renderer.h"
#include "wizard/property_page.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_state.h"
#include "wizard_fixture.h"

namespace {

// The application font for the length of a test.
class DesktopFont {
 public:
  explicit DesktopFont(qreal points) : before_(QApplication::font()) {
    QFont larger = before_;
    larger.setPointSizeF(points);
    QApplication::setFont(larger);
  }
  ~DesktopFont() { QApplication::setFont(before_); }

 private:
  QFont before_;
};

TEST(DesktopTextScale, shouldFollowTheDesktopFontAboveTheUsualTenPoints) {
  struct Case {
    qreal points;
    qreal scale;
  };
  for (const Case c : {Case{8, 1.0}, Case{10, 1.0}, Case{15, 1.5}, Case{20, 2.0}}) {
    DesktopFont font(c.points);
    EXPECT_NEAR(DesktopTextScale(), c.scale, 0.04) << c.points << " points";
  }
}

// A desktop font size and the page fonts it gives (13 and 15 pixels usually).
struct LargerText {
  qreal points;
  int bodyPixels;
  int titlePixels;
};

class LargerDesktopText : public ::testing::TestWithParam<LargerText> {};

// 12 points (1.2 times) rounds the page fonts up and the dialog font's 13.2
// pixels down unless the layout is rounded up with them.
INSTANTIATE_TEST_SUITE_P(Sizes, LargerDesktopText,
                         ::testing::Values(LargerText{12, 16, 18}, LargerText{15, 20, 23}),
                         [](const auto& info) { return std::to_string(int(info.param.points)) + "pt"; });

TEST_P(LargerDesktopText, shouldGrowEveryPageWithTheTextAndCutNothing) {
  const QSize usualBase = DialogBaseUnits(DialogFont());
  DesktopFont font(GetParam().points);
  const qreal grows = GetParam().points / 10 * 0.93;  // at least, after rounding
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WizardState state;
  MakePageStyle(state);
  FillSampleState(state);
  EXPECT_EQ(state.bodyFont.pixelSize(), GetParam().bodyPixels);
  EXPECT_EQ(state.titleFont.pixelSize(), GetParam().titlePixels);

  QString error;
  QStringList layout, grown;
  const QStringList files = RenderPages(
      state, dir.path(), &error, &layout, DefaultPageRenderStates(),
      [&](const QString& picture, const CPropertyPageEx& page) {
        const QSize base = DialogBaseUnits(page.font());
        if (base.width() < usualBase.width() * grows || base.height() < usualBase.height() * grows)
          grown << picture + QStringLiteral(": laid out in base units %1x%2, usually %3x%4")
                                 .arg(base.width())
                                 .arg(base.height())
                                 .arg(usualBase.width())
                                 .arg(usualBase.height());
        const QWidget* banner = static_cast<const CPropertySheetEx2*>(page.window())->Banner();
        if (banner->height() < 58 * grows)
          grown << picture + QStringLiteral(": a banner %1 pixels high").arg(banner->height());
        const int usualMark =
            QApplication::style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
        for (const QRadioButton* radio : page.findChildren<QRadioButton*>()) {
          const int mark = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth,
                                                       nullptr, radio);
          if (mark < usualMark * grows)
            grown << picture + QStringLiteral(": radio button %1 has a %2-pixel mark")
                                   .arg(radio->objectName())
                                   .arg(mark);
        }
      });
  ASSERT_FALSE(files.isEmpty()) << error.toStdString();
  EXPECT_TRUE(layout.isEmpty()) << layout.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(grown.isEmpty()) << grown.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
