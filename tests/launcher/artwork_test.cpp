// The menu on a screen of the device pixel ratio this run was started with
// (QT_SCALE_FACTOR; ctest runs the program at 1, 1.5 and 2) and with fonts of
// dialog base units 6 and 7: its pictures are drawn for the screen's pixels,
// its buttons lie on the background's white panel and its description line in
// the white box under it.
#include <QEnterEvent>
#include <QLabel>
#include <QScreen>
#include <optional>
#include <resources/dialog_templates.h>
#include <resources/pictures.h>
#include <resources/string_table.h>
#include <resources/svg_picture.h>

#include "launcher/picture_ctrl.h"
#include "launcher_fixture.h"

namespace {

using L = LauncherDialog;

constexpr int kSeven[] = {L::kWizardButton,       L::kPortToolButton, L::kDocumentationButton,
                          L::kInstallGuideButton, L::kManualButton,   L::kAcrobatButton,
                          L::kExitButton};

// The ratio this run asked Qt for.
qreal RequestedRatio() {
  bool ok = false;
  const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
  return ok ? scale : 1;
}

bool Whole(qreal value) { return qFuzzyCompare(value, qRound(value)); }

// The templates' font, or that size of a narrower face, whichever gives
// dialog base unit `width`.
std::optional<QFont> FontOfBaseUnit(int width) {
  for (const QString& family : {QString(), QStringLiteral("DejaVu Sans Condensed")}) {
    QFont font = DialogFont();
    if (!family.isEmpty()) font.setFamily(family);
    if (DialogBaseUnits(font).width() == width) return font;
  }
  return std::nullopt;
}

QImage LauncherSvgAt(int id, const QSize& pixels) {
  return RenderSvgPicture(QStringLiteral(":/tessaly/pictures/%1.svg").arg(id), pixels);
}

// The pixels of `image` (at its own device pixel ratio) under `logical`,
// counting those the rectangle covers only in part.
int PixelsNotWhiteUnder(const QImage& image, const QRect& logical) {
  const qreal ratio = image.devicePixelRatio();
  const QRect pixels = QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio)
                           .toAlignedRect();
  if (!image.rect().contains(pixels)) return pixels.width() * pixels.height();
  int notWhite = 0;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) ++notWhite;
  return notWhite;
}

class LauncherArtworkTest : public LauncherFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    const std::optional<QFont> font = FontOfBaseUnit(GetParam());
    ASSERT_TRUE(font) << "no size of the dialog font gives base unit " << GetParam();
    baseUnits = DialogBaseUnits(*font);
    LauncherServices services = Services();
    services.dialogFont = *font;
    Open(services);
    // The run is at the ratio it asked for, or it proves nothing.
    ASSERT_EQ(dialog->devicePixelRatioF(), RequestedRatio());
  }
  QSize baseUnits;
};

TEST_P(LauncherArtworkTest, shouldKeepTheButtonsOnThePanelAndTheLineInItsBox) {
  dialog->ToggleDocumentation();  // every button shown and enabled
  // The background alone: the panel's and the box's insides are plain white.
  const QImage background = dialog->Background()->grab().toImage();
  for (int id : kSeven) {
    const QRect onBackground(dialog->Background()->mapFrom(dialog.get(), dialog->Button(id)->pos()),
                             dialog->Button(id)->size());
    EXPECT_EQ(PixelsNotWhiteUnder(background, onBackground), 0)
        << "button " << id << " at " << onBackground.x() << "," << onBackground.y();
  }
  const QRect line(dialog->Background()->mapFrom(dialog.get(), dialog->Description()->pos()),
                   dialog->Description()->size());
  EXPECT_EQ(PixelsNotWhiteUnder(background, line), 0);
  // Each description's words fit the line as they wrap there (one ends in a
  // line break, which shows nothing).
  for (int id : kSeven) {
    dialog->Description()->setText(LauncherDescriptionForControl(id).trimmed());
    EXPECT_LE(dialog->Description()->heightForWidth(line.width()), line.height()) << id;
  }

  // Where the buttons fit at their template's place they stay there.
  if (GetParam() != 7) return;
  for (const ControlTemplate& c : FindDialogTemplate(kDialogLauncher)->controls) {
    if (c.id == L::kDescription) {
      EXPECT_EQ(dialog->Description()->geometry(),
                DialogUnitsToPixels(QRect(c.x, c.y, c.w, c.h), baseUnits));
    }
    if (std::find(std::begin(kSeven), std::end(kSeven), c.id) != std::end(kSeven)) {
      EXPECT_EQ(dialog->Button(c.id)->pos(),
                DialogUnitsToPixels(QRect(c.x, c.y, c.w, c.h), baseUnits).topLeft())
          << c.id;
    }
  }
}

TEST_P(LauncherArtworkTest, shouldPaintEveryPictureAtTheScreensPixelRatio) {
  dialog->grab();  // every control paints once
  const qreal ratio = dialog->devicePixelRatioF();
  auto devicePixels = [ratio](const QSize& s) {
    return QSize(qRound(s.width() * ratio), qRound(s.height() * ratio));
  };
  const QPixmap& back = dialog->Background()->paintedPicture();
  EXPECT_GE(back.devicePixelRatio(), ratio);
  EXPECT_EQ(back.size(), devicePixels(dialog->Background()->size()));
  for (int id : kSeven) {
    HoverButton* button = dialog->Button(id);
    const QPixmap& strip = button->paintedStrip();
    EXPECT_GE(strip.devicePixelRatio(), ratio) << id;
    EXPECT_EQ(strip.size(), devicePixels(QSize(3 * button->width(), button->height()))) << id;
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(button, &enter);
    EXPECT_GE(button->cursor().pixmap().devicePixelRatio(), ratio) << id;
    EXPECT_EQ(button->cursor().pixmap().size(), devicePixels(QSize(32, 32))) << id;
    EXPECT_EQ(button->cursor().hotSpot(), QPoint(7, 1)) << id;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
  }
  EXPECT_TRUE(dialog->windowIcon().availableSizes().contains(devicePixels(QSize(32, 32))));
}

TEST_P(LauncherArtworkTest, shouldShowThePicturesPixelForPixelAtAWholeRatio) {
  const qreal ratio = dialog->devicePixelRatioF();
  if (!Whole(ratio)) GTEST_SKIP() << "a fraction of a pixel is stretched at ratio " << ratio;
  const int r = qRound(ratio);
  PictureCtrl* background = dialog->Background();
  EXPECT_EQ(background->grab().toImage().convertToFormat(QImage::Format_RGB32),
            LauncherSvgAt(kLauncherBackground, background->size() * r)
                .convertToFormat(QImage::Format_RGB32));
  // The frame each button shows, inside its rounded edges.
  for (int id : kSeven) {
    HoverButton* button = dialog->Button(id);
    const QSize frame = button->size() * r;
    const QImage strip = LauncherSvgAt(button->stripId(), QSize(3 * frame.width(), frame.height()));
    const QRect inside = QRect(QPoint(0, 0), frame).adjusted(4 * r, 4 * r, -4 * r, -4 * r);
    EXPECT_EQ(button->grab().toImage().copy(inside).convertToFormat(QImage::Format_RGB32),
              strip.copy(inside.translated(button->currentFrame() * frame.width(), 0))
                  .convertToFormat(QImage::Format_RGB32))
        << id;
  }
}

INSTANTIATE_TEST_SUITE_P(BaseUnits, LauncherArtworkTest, ::testing::Values(6, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "BaseUnit" + std::to_string(info.param);
                         });

TEST(PictureCtrlSize, shouldDrawThePictureAgainForANewSize) {
  QWidget parent;
  auto* picture = new PictureCtrl(true, &parent);
  picture->attachToControl(L::kBackground);
  const qreal ratio = picture->devicePixelRatioF();
  for (const QSize size : {QSize(320, 240), QSize(300, 100), QSize(320, 240)}) {
    picture->resize(size);
    picture->grab();
    EXPECT_EQ(picture->paintedPicture().size(),
              QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
    EXPECT_EQ(picture->paintedPicture().devicePixelRatio(), ratio);
  }
}

}  // namespace
