#include <gtest/gtest.h>

#include <QLineEdit>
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
