// The wizard's string table. "\r\n" and "\n" line breaks are part of the
// texts as the programs show them.
#include "resources/message_texts.h"

namespace texts {
namespace {

struct Entry {
  int id;
  const char* text;
};

constexpr const char* kCannotDetect = QT_TRANSLATE_NOOP(
    "StringTable",
    "    The Installation Assistant cannot detect your Print Server.\r\n\r\n"
    "    Possible causes for this error:\r\n\r\n"
    "    1.Could not detect radio signal. Please move the Print Server closer to the wireless "
    "router and\r\n"
    "       power cycle your wireless router if necessary.\r\n\r\n"
    "      Refer to Orvane support web site if you need help on how to improve wireless "
    "range.\r\n\r\n"
    "    2.Firewall on your system is enabled.  Please disable your firewall.\r\n\n");

constexpr Entry kWizardStrings[] = {
    {114, QT_TRANSLATE_NOOP("StringTable", "Illegal input data")},
    {115, QT_TRANSLATE_NOOP("StringTable",
                            "You can't used an undefined key to be the default key, please choose "
                            "a valid key or enter "
                            "the value.")},
    {116, QT_TRANSLATE_NOOP("StringTable", "Invalid WPA Key! This must at least 8 characters.")},
    {118, kCannotDetect},
    {120, QT_TRANSLATE_NOOP("StringTable", "Passphrase length must from 1 -32 characters.")},
    {126, QT_TRANSLATE_NOOP(
              "StringTable",
              "   The Print Server's IP address is invalid.\r\n\r\n"
              "    Possible causes for this error:\r\n\r\n"
              "    1.This Print Server's IP address conflicts with another PC's IP address.   \r\n"
              "       Please select a new IP address for your Print Server.\r\n\r\n"
              "    2.This Print Server's IP address is not in the same subnet as the router.   \r\n"
              "       Please specify an IP address with the same subnet as your router.\n")},
    {127,
     QT_TRANSLATE_NOOP(
         "StringTable",
         "   The Print Server cannot connect to your wireless network.\r\n\r\n"
         "    Possible causes for this error:\r\n\r\n"
         "     1.Could not detect radio signal. Please improve your wireless range or\r\n"
         "        power cycle your wireless router. Check Orvane support web site\r\n"
         "        for more details.\r\n\r\n"
         "     2.The wireless router is turned off. Please power on your wireless router.\r\n\r\n"
         "     3.The wireless SSID is a mismatch. Please select a new wireless    \r\n"
         "        network.\r\n\r\n"
         "     4.The WEP key does not match or the WPA-PSK key does not match.    \r\n"
         "        Please specify the correct security settings for your wireless "
         "network.\r\n\r\n\r\n"
         "     Do you want to continue executing Skyvale utility?")},
    {128,
     QT_TRANSLATE_NOOP("StringTable",
                       "System have detected a fixed IP address for the network adapter.\r\n\r\n"
                       "Do you want to change to DHCP mode?")},
    {129,
     QT_TRANSLATE_NOOP("StringTable",
                       "\r\n\r\nIf you select \"Yes\", system will reboot and run Skyvale again.")},
    {130, kCannotDetect},
    {131,
     QT_TRANSLATE_NOOP(
         "StringTable",
         "Warning: This Print Server's IP address is not in the same subnet as the router.\r\n")},
    {132,
     QT_TRANSLATE_NOOP(
         "StringTable",
         "The Installation Assistant did not detect a DHCP server available on the network,\r\n"
         "manually assign an IP address and subnet mask for the Print Server.\r\n\r\n"
         "Your Print Server must be on the same network as your wireless router.")},
    {133,
     QT_TRANSLATE_NOOP(
         "StringTable",
         "The Installation Assistant was not able to provide a suggested IP address for your Print "
         "Server.\r\n\r\n"
         "Select the retry button to retry.")},
    {134, QT_TRANSLATE_NOOP(
              "StringTable",
              "The Installation Assistant cannot provide a suggested IP address for your Print "
              "Server.\r\n"
              "manually assign an IP address and subnet mask for the Print Server.\r\n\r\n"
              "  Your print server must be on the same network as your wireless router.")},
    {135,
     QT_TRANSLATE_NOOP(
         "StringTable",
         "The site survey cannot detect any wireless network to be displayed on the list of the "
         "wireless network.\r\n\r\n"
         "There are two possible reason for this:\r\n"
         "1.Only non-broadcasting router exists in the environment. Wireless information must be "
         "input\r\n"
         "   by the user manually.\r\n\r\n"
         "2.All of the wireless networks are out of the range. Improving wireless range to resolve "
         "this issue.\r\n\r\n"
         "Click \"Next\" button to enter wireless information manually.")},
    {136,
     QT_TRANSLATE_NOOP(
         "StringTable",
         "You may remove the Ethernet cable between your computer and your Print Server if your "
         "computer does not access network via your Print Server.  If you want to have wireless "
         "connectivity provided by your Print Server for this computer, leave the Ethernet cable "
         "connected.")},
};

}  // namespace

const char* WizardString(int id) {
  for (const Entry& e : kWizardStrings)
    if (e.id == id) return e.text;
  return nullptr;
}

}  // namespace texts
