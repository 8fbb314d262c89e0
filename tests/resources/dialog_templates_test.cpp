#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QPalette>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <memory>
#include <set>

#include <resources/dialog_templates.h>
#include <resources/template_radio_button.h>

namespace {

const ControlTemplate* FindControl(const DialogTemplate& dlg, int id) {
  for (const ControlTemplate& c : dlg.controls)
    if (c.id == id) return &c;
  return nullptr;
}

std::vector<int> AllDialogIds() {
  std::vector<int> ids(WizardPageDialogIds().begin(), WizardPageDialogIds().end());
  ids.push_back(kDialogLauncher);
  return ids;
}

TEST(DialogTemplates, theFifteenPagesInSheetOrder) {
  const std::vector<int> expected = {146, 147, 148, 163, 149, 152, 164, 150,
                                     151, 140, 142, 157, 158, 159, 160};
  const std::vector<int> actual(WizardPageDialogIds().begin(), WizardPageDialogIds().end());
  EXPECT_EQ(actual, expected);
  for (int id : expected) {
    SCOPED_TRACE(id);
    const DialogTemplate* dlg = FindDialogTemplate(id);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->id, id);
    EXPECT_EQ(dlg->widthDu, 420);
    EXPECT_EQ(dlg->heightDu, 240);
    EXPECT_STREQ(dlg->caption, "Wireless USB Print Server");
    EXPECT_FALSE(dlg->controls.empty());
  }
  EXPECT_EQ(FindDialogTemplate(141), nullptr);
  EXPECT_EQ(FindDialogTemplate(0), nullptr);
}

TEST(DialogTemplates, launcherDialog) {
  const DialogTemplate* dlg = FindDialogTemplate(102);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->widthDu, 425);
  EXPECT_EQ(dlg->heightDu, 318);
  EXPECT_STREQ(dlg->caption, "Orvane Print Server");
  for (int id : {1015, 1023, 1009, 1018, 1011, 1019, 1006, 1021, 2, 1010})
    EXPECT_NE(FindControl(*dlg, id), nullptr) << id;
  EXPECT_TRUE(FindControl(*dlg, 1010)->flags & ControlFlag::Hidden);
  for (int id : {1019, 1006, 1021}) EXPECT_TRUE(FindControl(*dlg, id)->flags & ControlFlag::Disabled);
  EXPECT_FALSE(FindControl(*dlg, 1009)->flags & ControlFlag::Disabled);
}

TEST(DialogTemplates, idsAreUniqueWithinEachDialog) {
  for (int dialogId : AllDialogIds()) {
    SCOPED_TRACE(dialogId);
    std::set<int> seen;
    for (const ControlTemplate& c : FindDialogTemplate(dialogId)->controls) {
      if (c.id == kNoControlId) continue;
      EXPECT_TRUE(seen.insert(c.id).second) << "duplicate " << c.id;
    }
  }
}

TEST(DialogTemplates, everyControlLiesInsideItsDialog) {
  for (int dialogId : AllDialogIds()) {
    const DialogTemplate* dlg = FindDialogTemplate(dialogId);
    for (const ControlTemplate& c : dlg->controls) {
      SCOPED_TRACE(testing::Message() << dialogId << "/" << c.id);
      EXPECT_GE(c.x, 0);
      EXPECT_GE(c.y, 0);
      EXPECT_GT(c.w, 0);
      EXPECT_GT(c.h, 0);
      EXPECT_LE(c.x + c.w, dlg->widthDu);
      EXPECT_LE(c.y + c.h, dlg->heightDu);
    }
  }
}

struct ControlCase {
  int dialog;
  int id;
  ControlKind kind;
  const char* text;
  int x, y, w, h;
};

// Rows taken from the page layouts, one or more per dialog.
const ControlCase kControlCases[] = {
    {146, 1005, ControlKind::Static, "Get Ready", 130, 16, 109, 15},
    {146, 1011, ControlKind::Static, "1. Connect this Computer to the printer. ", 130, 47, 218, 12},
    {146, 1018, ControlKind::Static,
     "Before you connect the Print Server, be sure your router is powered on.", 138, 163, 278, 13},
    {146, 1064, ControlKind::Static, "Version: V1.0.0_26", 342, 226, 77, 13},
    {146, 1057, ControlKind::Static, "V", 93, 0, 8, 239},
    {147, 1011, ControlKind::Static, "Are you setting up  the Print Server for the first time?",
     130, 55, 234, 12},
    {147, 1007, ControlKind::RadioButton, "Yes", 212, 138, 39, 10},
    {147, 1008, ControlKind::RadioButton, "No", 212, 161, 41, 10},
    {147, 1029, ControlKind::Static, "Verify Settings", 8, 102, 76, 13},
    {148, 1005, ControlKind::Static,
     "Power on your Print Server and connect this computer to the Print Server ", 130, 10, 256, 24},
    {148, 1021, ControlKind::Bitmap, "", 130, 40, 245, 135},
    {148, 1059, ControlKind::GroupBox, "", 127, 191, 250, 44},
    {148, 1061, ControlKind::ProgressBar, "", 146, 214, 214, 9},
    {163, 1001, ControlKind::ListView, "", 130, 75, 242, 91},
    {163, 1041, ControlKind::PushButton, "Refresh", 321, 174, 50, 14},
    {163, 1059, ControlKind::GroupBox, "", 130, 191, 243, 44},
    {163, 1060, ControlKind::Static, "Detecting QVR4210:", 146, 200, 123, 12},
    {149, 1011, ControlKind::Static, "Power on your Printer and connect it to your Print Server",
     130, 35, 260, 16},
    {149, 1031, ControlKind::Bitmap, "", 120, 70, 277, 127},
    {164, 1033, ControlKind::Bitmap, "", 118, 70, 280, 126},
    {152, 1068, ControlKind::RadioButton, "Add a new Printer to the Print Server", 165, 108, 222, 14},
    {152, 1070, ControlKind::RadioButton, "Change the wireless settings of your Print Server", 165,
     138, 222, 14},
    {150, 1009, ControlKind::ListView, "", 130, 78, 241, 45},
    {151, 1020, ControlKind::ComboBox, "", 170, 54, 105, 85},
    {151, 1065, ControlKind::Static,
     "WARNING:  Selecting the incorrect region may violate applicable law.  Select Next to "
     "accept this setting.",
     130, 82, 260, 24},
    {151, 1010, ControlKind::RichEdit, "", 130, 149, 260, 67},
    {140, 1006, ControlKind::SortListView, "", 120, 36, 276, 100},
    {140, 1043, ControlKind::ProgressBar, "", 139, 184, 238, 9},
    {140, 1003, ControlKind::PushButton, "Refresh", 346, 209, 50, 14},
    {142, 1005, ControlKind::Static, "Provide the Security Settings Your Wireless Network Requires",
     130, 9, 289, 14},
    {142, 1095, ControlKind::Edit, "", 194, 24, 96, 14},
    {142, 1069, ControlKind::ComboBox, "Open System\nShared Key", 194, 76, 96, 66},
    {142, 1027, ControlKind::PushButton, "Generate", 298, 92, 50, 14},
    {142, 1055, ControlKind::RadioButton, "Key3:", 130, 152, 33, 10},
    {142, 1043, ControlKind::HexEdit, "", 194, 166, 96, 14},
    {142, 1045, ControlKind::HexEdit, "", 194, 133, 182, 14},
    {142, 1058, ControlKind::GroupBox, "", 112, 185, 245, 50},
    {142, 1066, ControlKind::Static, "This step takes several minutes, please wait...", 130, 192,
     200, 12},
    {142, 1023, ControlKind::ProgressBar, "", 130, 219, 210, 9},
    {157, 1039, ControlKind::IpAddress, "", 234, 49, 100, 15},
    {157, 1067, ControlKind::PushButton, "Retry", 341, 49, 50, 14},
    {157, 1041, ControlKind::Static, "Subnet:", 193, 79, 36, 12},
    {157, 1038, ControlKind::Edit, "", 213, 158, 100, 14},
    {158, 1047, ControlKind::ProgressBar, "", 147, 117, 200, 9},
    {158, 1036, ControlKind::Static, "", 160, 158, 149, 12},
    {159, 1009, ControlKind::ListView, "", 43, 101, 217, 54},
    {159, 1050, ControlKind::Static, "Please save a copy of this page for your record.", 44, 214,
     200, 12},
    {159, 1049, ControlKind::PushButton, "Save", 335, 212, 50, 14},
    {160, 1007, ControlKind::RadioButton, "Yes (Recommended)", 161, 108, 106, 10},
    {160, 1012, ControlKind::Static, "", 117, 170, 250, 61},
    {102, 1023, ControlKind::Static, "", 70, 252, 278, 26},
    {102, 2, ControlKind::OwnerDrawButton, "Exit", 247, 211, 160, 15},
    {102, 1010, ControlKind::OwnerDrawButton, "Installation", 243, 47, 160, 15},
};

TEST(DialogTemplates, controlsAsLaidOut) {
  for (const ControlCase& e : kControlCases) {
    SCOPED_TRACE(testing::Message() << e.dialog << "/" << e.id);
    const ControlTemplate* c = FindControl(*FindDialogTemplate(e.dialog), e.id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, e.kind);
    EXPECT_STREQ(c->text, e.text);
    EXPECT_EQ(QRect(c->x, c->y, c->w, c->h), QRect(e.x, e.y, e.w, e.h));
  }
}

TEST(DialogTemplates, stepLabelsShowCompletedStepsDisabled) {
  // dialog -> number of completed steps
  const std::pair<int, int> cases[] = {{146, 0}, {147, 0}, {148, 1}, {163, 1}, {149, 1},
                                       {152, 1}, {164, 1}, {150, 1}, {151, 2}, {140, 2},
                                       {142, 2}, {157, 2}, {158, 3}};
  const int steps[] = {1024, 1026, 1028, 1029};
  for (const auto& [dialog, done] : cases) {
    const DialogTemplate* dlg = FindDialogTemplate(dialog);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << dialog << "/" << steps[i]);
      const ControlTemplate* c = FindControl(*dlg, steps[i]);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(bool(c->flags & ControlFlag::Disabled), i < done);
      EXPECT_EQ(c->x, 8);
      EXPECT_EQ(c->y, 48 + 18 * i);
    }
    const ControlTemplate* separator = FindControl(*dlg, 1057);
    ASSERT_NE(separator, nullptr);
    EXPECT_TRUE(separator->flags & ControlFlag::Hidden);
  }
  for (int dialog : {159, 160}) {
    EXPECT_EQ(FindControl(*FindDialogTemplate(dialog), 1024), nullptr);
    EXPECT_EQ(FindControl(*FindDialogTemplate(dialog), 1057), nullptr);
  }
}

TEST(DialogUnits, convertWithTheFontsBaseUnits) {
  const QSize base(6, 13);
  EXPECT_EQ(DialogUnitsToPixels(QRect(0, 0, 420, 240), base), QRect(0, 0, 630, 390));
  EXPECT_EQ(DialogUnitsToPixels(QRect(130, 16, 109, 15), base), QRect(195, 26, 164, 24));
  // MulDiv rounds to nearest: 93*6/4 = 139.5 -> 140, 9*13/8 = 14.625 -> 15
  EXPECT_EQ(DialogUnitsToPixels(QRect(93, 9, 1, 1), base), QRect(140, 15, 2, 2));
  const QSize units = DialogBaseUnits(DialogFont());
  EXPECT_GT(units.width(), 0);
  EXPECT_GT(units.height(), 0);
}

class BuiltDialog : public testing::TestWithParam<int> {};

TEST_P(BuiltDialog, everyControlIsFindableByItsIdWithItsTemplateState) {
  const DialogTemplate* dlg = FindDialogTemplate(GetParam());
  ASSERT_NE(dlg, nullptr);
  auto parent = std::make_unique<QWidget>();
  const QFont font = DialogFont();
  QWidget* dialog = BuildDialog(*dlg, parent.get(), font);
  ASSERT_NE(dialog, nullptr);
  const QSize base = DialogBaseUnits(font);
  EXPECT_EQ(dialog->size(), DialogUnitsToPixels(QRect(0, 0, dlg->widthDu, dlg->heightDu), base).size());
  for (const ControlTemplate& c : dlg->controls) {
    if (c.id == kNoControlId) continue;
    SCOPED_TRACE(c.id);
    auto* w = dialog->findChild<QWidget*>(QString::number(c.id));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->isHidden(), bool(c.flags & ControlFlag::Hidden));
    EXPECT_EQ(w->isEnabled(), !(c.flags & ControlFlag::Disabled));
    const QRect expected = DialogUnitsToPixels(QRect(c.x, c.y, c.w, c.h), base);
    EXPECT_EQ(w->pos(), expected.topLeft());
    EXPECT_EQ(w->width(), expected.width());
    if (c.kind != ControlKind::ComboBox) {
      EXPECT_EQ(w->height(), expected.height());
    }
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
      case ControlKind::Static:
        ASSERT_NE(qobject_cast<QLabel*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), text);
        break;
      case ControlKind::PushButton:
      case ControlKind::OwnerDrawButton:
        ASSERT_NE(qobject_cast<QPushButton*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QPushButton*>(w)->text(), text);
        break;
      case ControlKind::RadioButton:
        ASSERT_NE(qobject_cast<QRadioButton*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QRadioButton*>(w)->text(), text);
        break;
      case ControlKind::GroupBox:
        EXPECT_NE(qobject_cast<QGroupBox*>(w), nullptr);
        break;
      case ControlKind::Edit:
      case ControlKind::HexEdit:
      case ControlKind::IpAddress:
        EXPECT_NE(qobject_cast<QLineEdit*>(w), nullptr);
        break;
      case ControlKind::ComboBox:
        EXPECT_NE(qobject_cast<QComboBox*>(w), nullptr);
        break;
      case ControlKind::ListView:
      case ControlKind::SortListView:
        EXPECT_NE(qobject_cast<QTreeWidget*>(w), nullptr);
        break;
      case ControlKind::ProgressBar:
        ASSERT_NE(qobject_cast<QProgressBar*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QProgressBar*>(w)->maximum(), 100);
        break;
      case ControlKind::RichEdit:
        EXPECT_NE(qobject_cast<QTextEdit*>(w), nullptr);
        break;
      default:
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllDialogs, BuiltDialog,
                         testing::Values(146, 147, 148, 163, 149, 152, 164, 150, 151, 140, 142,
                                         157, 158, 159, 160, 102));

TEST(BuildDialog, comboBoxItemsComeFromTheTemplate) {
  QWidget parent;
  QWidget* dialog = BuildDialog(*FindDialogTemplate(142), &parent, DialogFont());
  auto* security = dialog->findChild<QComboBox*>("1092");
  ASSERT_NE(security, nullptr);
  ASSERT_EQ(security->count(), 4);
  EXPECT_EQ(security->itemText(0), "Disable");
  EXPECT_EQ(security->itemText(1), "WEP 64 Bit (Hex)");
  EXPECT_EQ(security->itemText(2), "WEP 128 Bit (Hex)");
  EXPECT_EQ(security->itemText(3), "WPA-PSK");
  EXPECT_EQ(security->currentIndex(), -1);
  auto* auth = dialog->findChild<QComboBox*>("1069");
  ASSERT_EQ(auth->count(), 2);
  EXPECT_EQ(auth->itemText(0), "Open System");
  EXPECT_EQ(auth->itemText(1), "Shared Key");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("1095")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog->findChild<QComboBox*>("1092")->isEditable(), false);
}

TEST(BuildDialog, radioClickClearsItsGroupAndSetCheckCanClearAll) {
  QWidget parent;
  QWidget* dialog = BuildDialog(*FindDialogTemplate(142), &parent, DialogFont());
  QRadioButton* keys[4];
  for (int i = 0; i < 4; ++i) {
    keys[i] = dialog->findChild<QRadioButton*>(QString::number(1053 + i));
    ASSERT_NE(keys[i], nullptr);
  }
  keys[1]->setChecked(true);
  keys[3]->click();
  EXPECT_TRUE(keys[3]->isChecked());
  EXPECT_FALSE(keys[1]->isChecked());
  // A page may clear all four (a default key index outside 0..3).
  SetCheck(keys[3], false);
  for (auto* k : keys) EXPECT_FALSE(k->isChecked());
  keys[0]->click();
  keys[0]->click();  // clicking a checked auto radio keeps it checked
  EXPECT_TRUE(keys[0]->isChecked());
}

TEST(BuildDialog, upperCaseEditsTurnTypedLettersUpper) {
  QWidget parent;
  QWidget* dialog = BuildDialog(*FindDialogTemplate(142), &parent, DialogFont());
  auto* key = dialog->findChild<QLineEdit*>("1039");
  ASSERT_NE(key, nullptr);
  key->insert("ab12");
  EXPECT_EQ(key->text(), "AB12");
}

TEST(BuildDialog, groupBoxesLieUnderTheControlsTheyFrame) {
  QWidget parent;
  // In dialog 152 the group box comes after the radios it frames.
  QWidget* dialog = BuildDialog(*FindDialogTemplate(152), &parent, DialogFont());
  auto* box = dialog->findChild<QGroupBox*>("static4");
  ASSERT_NE(box, nullptr);
  box->show();
  for (const char* id : {"1068", "1070"}) {
    QWidget* control = dialog->findChild<QWidget*>(id);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(box->geometry().contains(control->geometry().center()));
    EXPECT_EQ(dialog->childAt(control->geometry().center()), control) << id;
  }
}

TEST(BuildDialog, groupBoxesShowThePageBackgroundInsideAFrame) {
  // Dialog 158 has a visible group box around its progress bar; on a white
  // page its inside stays white and only its frame is drawn.
  QWidget dialog;
  QPalette white = dialog.palette();
  white.setColor(QPalette::Window, Qt::white);
  dialog.setPalette(white);
  dialog.setAutoFillBackground(true);
  PopulateDialog(*FindDialogTemplate(158), &dialog, DialogFont());
  QGroupBox* box = nullptr;
  for (QGroupBox* b : dialog.findChildren<QGroupBox*>())
    if (!b->isHidden()) box = b;
  ASSERT_NE(box, nullptr);
  const QImage image = box->grab().toImage();
  ASSERT_FALSE(image.isNull());
  const int w = image.width(), h = image.height();
  int nonWhiteInside = 0;
  for (int y = h / 3; y < 2 * h / 3; ++y)
    for (int x = 8; x < w - 8; x += 4)
      if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) ++nonWhiteInside;
  EXPECT_EQ(nonWhiteInside, 0);
  // The frame's left edge is drawn.
  EXPECT_NE(image.pixel(0, h / 2) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(BuildDialog, controlsWithoutIdGetAnIndexName) {
  QWidget parent;
  QWidget* dialog = BuildDialog(*FindDialogTemplate(147), &parent, DialogFont());
  auto* box = dialog->findChild<QGroupBox*>("static4");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isHidden());
}

}  // namespace
