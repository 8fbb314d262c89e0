#include <gtest/gtest.h>

#include <QLabel>

#include <wizard/controls/bitmap_static.h>
#include <wizard/controls/hex_edit.h>
#include <wizard/controls/ip_address_ctrl.h>
#include <wizard/controls/page_dialog.h>
#include <wizard/controls/sort_list_ctrl.h>

namespace {

TEST(PageDialog, usesTheWizardsOwnControls) {
  QWidget security;
  ASSERT_TRUE(BuildPageDialog(142, &security));
  for (int id : {1039, 1041, 1042, 1043, 1038, 1045, 1044, 1046}) {
    auto* key = security.findChild<HexEdit*>(QString::number(id));
    ASSERT_NE(key, nullptr) << id;
    EXPECT_TRUE(key->isUpperCase());
  }
  EXPECT_EQ(security.findChild<HexEdit*>("1089"), nullptr);  // the SSID is a plain edit

  QWidget network;
  ASSERT_TRUE(BuildPageDialog(140, &network));
  auto* list = network.findChild<SortListCtrl*>("1006");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->controlId(), 1006);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);

  for (auto [dialog, id] : {std::pair{148, 1021}, std::pair{149, 1031}, std::pair{164, 1033}}) {
    QWidget page;
    ASSERT_TRUE(BuildPageDialog(dialog, &page));
    auto* picture = page.findChild<BitmapStatic*>(QString::number(id));
    ASSERT_NE(picture, nullptr) << dialog;
    EXPECT_TRUE(picture->text().isEmpty());
  }

  QWidget address;
  ASSERT_TRUE(BuildPageDialog(157, &address));
  EXPECT_NE(address.findChild<IpAddressCtrl*>("1039"), nullptr);
  EXPECT_NE(address.findChild<IpAddressCtrl*>("1040"), nullptr);
  EXPECT_NE(address.findChild<QLabel*>("1041"), nullptr);
}

TEST(PageDialog, unknownDialog) {
  QWidget page;
  EXPECT_FALSE(BuildPageDialog(141, &page));
}

}  // namespace
