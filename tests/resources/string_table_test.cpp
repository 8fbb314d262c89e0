#include <gtest/gtest.h>

#include <resources/string_table.h>

namespace {

struct StringCase {
  int id;
  const char* text;
};

// Texts as the programs must show them, written out independently here.
const StringCase kWizardCases[] = {
    {114, "Illegal input data"},
    {115, "You can't used an undefined key to be the default key, please choose a valid key or "
          "enter the value."},
    {116, "Invalid WPA Key! This must at least 8 characters."},
    {120, "Passphrase length must from 1 -32 characters."},
    {128, "System have detected a fixed IP address for the network adapter.\r\n\r\nDo you want to "
          "change to DHCP mode?"},
    {129, "\r\n\r\nIf you select \"Yes\", system will reboot and run Skyvale again."},
    {130, "    The Installation Assistant cannot detect your Print Server.\r\n\r\n    Possible "
          "causes for this error:\r\n\r\n    1.Could not detect radio signal. Please move the "
          "Print Server closer to the wireless router and\r\n       power cycle your wireless "
          "router if necessary.\r\n\r\n      Refer to Orvane support web site if you need help on "
          "how to improve wireless range.\r\n\r\n    2.Firewall on your system is enabled.  "
          "Please disable your firewall.\r\n\n"},
    {131, "Warning: This Print Server's IP address is not in the same subnet as the router.\r\n"},
    {133, "The Installation Assistant was not able to provide a suggested IP address for your "
          "Print Server.\r\n\r\nSelect the retry button to retry."},
    {135, "The site survey cannot detect any wireless network to be displayed on the list of the "
          "wireless network.\r\n\r\nThere are two possible reason for this:\r\n1.Only "
          "non-broadcasting router exists in the environment. Wireless information must be "
          "input\r\n   by the user manually.\r\n\r\n2.All of the wireless networks are out of the "
          "range. Improving wireless range to resolve this issue.\r\n\r\nClick \"Next\" button "
          "to enter wireless information manually."},
    {136, "You may remove the Ethernet cable between your computer and your Print Server if your "
          "computer does not access network via your Print Server.  If you want to have wireless "
          "connectivity provided by your Print Server for this computer, leave the Ethernet "
          "cable connected."},
};

TEST(StringTable, wizardTextsAreExact) {
  for (const auto& c : kWizardCases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(HasResourceString(c.id));
    EXPECT_EQ(LoadResourceString(c.id).toStdString(), c.text);
  }
}

TEST(StringTable, detectionFailureTextIsSharedBy118And130) {
  EXPECT_EQ(LoadResourceString(118), LoadResourceString(130));
  EXPECT_TRUE(LoadResourceString(127).endsWith("Do you want to continue executing Skyvale utility?"));
  EXPECT_TRUE(LoadResourceString(126).endsWith("same subnet as your router.\n"));
}

TEST(StringTable, everyMessageTheWizardShowsExists) {
  for (int id : {114, 115, 116, 118, 120, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(LoadResourceString(id).isEmpty());
  }
}

TEST(StringTable, unknownIdsGiveEmptyText) {
  for (int id : {0, 113, 117, 119, 121, 125, 137, 1015}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(HasResourceString(id));
    EXPECT_TRUE(LoadResourceString(id).isEmpty());
  }
}

TEST(StringTable, launcherDescriptionsPerControl) {
  const struct {
    int control;
    const char* text;
  } cases[] = {
      {1009, "Select this option to set up a printer on the Print Server or to change wireless "
             "settings."},
      {1018, "Select this option to set up this PC to use a printer on the Print Server.\n"},
      {1011, "Select this option to view the product documentation."},
      {1019, "Select this option to view the Installation Guide for the Print Server."},
      {1006, "Select this option to view the Reference Guide for the Print Server."},
      {1021, "Select this option to install Adobe Acrobat on your PC."},
      {2, "Exit this Installation Assistant program."},
      {1015, " "},
      {1023, " "},
      {0, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(LauncherDescriptionForControl(c.control).toStdString(), c.text);
  }
}

TEST(StringTable, launcherTableHasNoStringForThePictureControl) {
  EXPECT_FALSE(HasLauncherString(1015));
  EXPECT_TRUE(HasLauncherString(14));
  EXPECT_EQ(LoadLauncherString(14), QStringLiteral(" "));
}

}  // namespace
