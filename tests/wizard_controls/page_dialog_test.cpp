#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextEdit>

#include <wizard/controls/bitmap_static.h>
#include <wizard/controls/hex_edit.h>
#include <wizard/controls/ip_address_ctrl.h>
#include <wizard/controls/page_dialog.h>
#include <wizard/controls/sort_list_ctrl.h>
#include <resources/dialog_templates.h>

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

// What a screen reader announces for a control.
QString SpokenName(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name) : QString();
}

TEST(PageDialog, inputsAreNamedByTheLabelBesideOrAboveThem) {
  struct Case {
    int dialog;
    int control;
    const char* name;
  };
  const Case cases[] = {
      {142, 1095, "Passphrase"},  // the WPA passphrase, left of its edit
      {142, 1089, "SSID"},
      {142, 1092, "Security"},
      {142, 1069, "Authentication"},
      {142, 1039, "Key1"},  // a radio button labels the key beside it
      {142, 1046, "Key4"},
      {157, 1039, "Print Server IP Address"},
      {157, 1040, "Subnet"},
      {157, 1038, "Print Server Name"},
      {151, 1020, "Country"},
      {163, 1001, "Select the Print Server you want to config from the list"},  // above it
      {140, 1043, "Scanning"},
  };
  for (const Case& c : cases) {
    QWidget page;
    ASSERT_TRUE(BuildPageDialog(c.dialog, &page));
    QWidget* control = page.findChild<QWidget*>(QString::number(c.control));
    ASSERT_NE(control, nullptr) << c.dialog << "/" << c.control;
    EXPECT_EQ(SpokenName(control), QString::fromUtf8(c.name)) << c.dialog << "/" << c.control;
  }
}

TEST(PageDialog, everyInputOfEveryPageHasAName) {
  for (int dialog : WizardPageDialogIds()) {
    QWidget page;
    ASSERT_TRUE(BuildPageDialog(dialog, &page));
    for (QWidget* w : page.findChildren<QWidget*>()) {
      const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                         (qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QHeaderView*>(w)) ||
                         qobject_cast<QProgressBar*>(w) ||
                         qobject_cast<QTextEdit*>(w);
      if (!input || w->window() != &page) continue;  // a combo box's own pop-up list
      EXPECT_FALSE(SpokenName(w).trimmed().isEmpty())
          << dialog << ": " << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
  }
}

TEST(PageDialog, eachFieldOfTheAddressControlSaysWhichPartItIs) {
  QWidget address;
  ASSERT_TRUE(BuildPageDialog(157, &address));
  auto* mask = address.findChild<IpAddressCtrl*>("1040");
  ASSERT_NE(mask, nullptr);
  const auto fields = mask->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(fields.size(), 4);
  EXPECT_EQ(SpokenName(fields[0]), QStringLiteral("Subnet, part 1 of 4"));
  EXPECT_EQ(SpokenName(fields[3]), QStringLiteral("Subnet, part 4 of 4"));
}

}  // namespace
