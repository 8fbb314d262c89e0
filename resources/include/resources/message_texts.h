// The texts of the wizard's messages as plain bytes, for every program that
// reports the same conditions: the wizard shows them through its string table
// (string_table.h, translated there), skyvale-cli prints them. Qt-free, so
// that the terminal programs build without Qt.
#pragma once

// lupdate finds the texts by this marker; without Qt it is the text itself,
// defined exactly as Qt defines it so that either may come first.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace texts {

// The wizard's string table, messages 114 to 136: the text under `id`, or
// null for an ID without one (117, 119, 121-125 and any outside the table).
const char* WizardString(int id);

// IDs of the messages the device work reports.
inline constexpr int IDS_ILLEGAL_INPUT = 114;
inline constexpr int IDS_UNDEFINED_DEFAULT_KEY = 115;
inline constexpr int IDS_BAD_WPA_KEY = 116;
inline constexpr int IDS_PASSPHRASE_LENGTH = 120;
inline constexpr int IDS_ADDRESS_INVALID = 126;
inline constexpr int IDS_NO_LINK = 127;
inline constexpr int IDS_NO_ANSWER = 130;
inline constexpr int IDS_OTHER_SUBNET = 131;
inline constexpr int IDS_NO_DHCP_SERVER = 132;
inline constexpr int IDS_ADDRESS_PENDING = 133;
inline constexpr int IDS_STILL_NO_ADDRESS = 134;

// Texts the pages give in place of a string table entry.
inline constexpr const char* kKeyLength10 =
    QT_TRANSLATE_NOOP("SecurityPage", "The required key length is 10 characters !");
inline constexpr const char* kKeyLength26 =
    QT_TRANSLATE_NOOP("SecurityPage", "The required key length is 26 characters !");
inline constexpr const char* kPassphraseCharset = QT_TRANSLATE_NOOP(
    "SecurityPage",
    "The passphrase can only use the characters of the Western European (Windows-1252) "
    "character set, from which WEP keys are made.");
inline constexpr const char* kMd5Refused = QT_TRANSLATE_NOOP(
    "SecurityPage",
    "The 128-bit key cannot be generated on this computer: its cryptography library refuses "
    "MD5. Type the key instead.");
inline constexpr const char* kInvalidAddress =
    QT_TRANSLATE_NOOP("AddressPage", "Invalidate IP address!");
inline constexpr const char* kInvalidMask =
    QT_TRANSLATE_NOOP("AddressPage", "Invalidate subnet mask address!");

}  // namespace texts
