#include <QImage>
#include <QTemporaryDir>

#include "wizard/page_renderer.h"
#include "wizard_fixture.h"

namespace {

TEST(PageRenderer, shouldWriteAPictureOfEveryPage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WizardState state;
  MakePageStyle(state);
  FillSampleState(state);
  QString error;
  const QStringList files = RenderPages(state, dir.path(), &error);
  ASSERT_EQ(files.size(), 15) << error.toStdString();
  EXPECT_TRUE(files.first().endsWith("00-146-WelcomePage.png"));
  EXPECT_TRUE(files.last().endsWith("14-160-SetUpPcPage.png"));
  QImage first(files.first());
  ASSERT_FALSE(first.isNull());
  EXPECT_GT(first.width(), 600);
  EXPECT_GT(first.height(), 300);
  // White page background around the content.
  EXPECT_EQ(first.pixelColor(first.width() / 2, first.height() / 2 + 120).rgb() & 0xFFFFFF,
            0xFFFFFFu);
}

}  // namespace
