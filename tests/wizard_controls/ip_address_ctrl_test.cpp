#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QtTest/QTest>

#include <wizard/controls/ip_address_ctrl.h>

namespace {

TEST(IpAddressCtrl, setAndReadAnAddress) {
  IpAddressCtrl ip;
  EXPECT_TRUE(ip.isBlank());
  EXPECT_EQ(ip.addressText(), "0.0.0.0");
  ip.setAddress(0xC0A80114);  // 192.168.1.20
  EXPECT_EQ(ip.addressText(), "192.168.1.20");
  EXPECT_EQ(ip.address(), 0xC0A80114u);
  EXPECT_EQ(ip.fields(), (std::array<int, 4>{192, 168, 1, 20}));
  EXPECT_FALSE(ip.isBlank());
}

TEST(IpAddressCtrl, emptyFieldsReadAsZero) {
  IpAddressCtrl ip;
  ip.setAddressText("255.255.255.0");
  ip.field(2)->clear();
  EXPECT_EQ(ip.addressText(), "255.255.0.0");
  ip.clear();
  EXPECT_TRUE(ip.isBlank());
  EXPECT_EQ(ip.address(), 0u);
}

TEST(IpAddressCtrl, drawsTheFrameOfAnEditControlAroundItsFields) {
  QWidget page;
  QPalette white = page.palette();
  white.setColor(QPalette::Window, Qt::white);
  page.setPalette(white);
  page.setAutoFillBackground(true);
  IpAddressCtrl ip(&page);
  ip.setGeometry(10, 10, 150, 24);
  const QImage image = ip.grab().toImage();
  ASSERT_FALSE(image.isNull());
  const int w = image.width(), h = image.height();
  // The fields sit inside the frame, not on it.
  for (int i = 0; i < 4; ++i) {
    const QRect field = ip.field(i)->geometry();
    EXPECT_GT(field.left(), 0) << i;
    EXPECT_GT(field.top(), 0) << i;
    EXPECT_LT(field.right(), w - 1) << i;
    EXPECT_LT(field.bottom(), h - 1) << i;
  }
  // All four edges are drawn, on a page whose background is white.
  for (QPoint edge : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
    EXPECT_NE(image.pixel(edge) & 0xFFFFFFu, 0xFFFFFFu) << edge.x() << "," << edge.y();
}

TEST(IpAddressCtrl, refusesTextsThatAreNoAddress) {
  IpAddressCtrl ip;
  ip.setAddressText("10.0.0.1");
  for (const char* bad : {"", "1.2.3", "1.2.3.256", "a.b.c.d", "1.2.3.4.5"}) {
    EXPECT_FALSE(ip.setAddressText(bad)) << bad;
    EXPECT_EQ(ip.addressText(), "10.0.0.1");
  }
}

TEST(IpAddressCtrl, fieldsTakeOnlyValuesUpTo255) {
  IpAddressCtrl ip;
  ip.show();
  QTest::keyClicks(ip.field(0), "999");
  EXPECT_LE(ip.field(0)->text().toInt(), 255);
  ip.field(0)->clear();
  QTest::keyClicks(ip.field(0), "192");
  EXPECT_EQ(ip.field(0)->text(), "192");
}

}  // namespace
