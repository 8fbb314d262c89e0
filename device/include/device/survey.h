// The site survey list: the wireless networks the print server found.
//
// Setting 7021 (DeviceConfig::surveyText) holds one record per network, each
// ended by a vertical tab (byte 11); a record's six fields are separated by
// form feeds (byte 12). Text after the last vertical tab belongs to no record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One wireless network of a site survey, fields in record order.
struct SurveyEntry {
  std::string ssid;
  std::string macAddress;    // 12 hexadecimal digits, no separators
  std::string channel;       // shown unchanged
  std::string extraField;    // carried along, never shown
  std::string securityCode;  // "1" WEP, "2" WPA-PSK, anything else none
  std::string signal;        // percent, decimal
};

inline constexpr char kSurveyRecordEnd = '\v';
inline constexpr char kSurveyFieldSeparator = '\f';

// One entry per record, in text order. Any text decodes: a record short of
// form feeds leaves its middle fields empty, and one with too many keeps the
// extra form feeds in `signal`.
std::vector<SurveyEntry> ParseSurveyList(std::string_view surveyText);

// The display form of a MAC address: six upper-case pairs joined by "-"
// ("0a4d711a2b3c" gives "0A-4D-71-1A-2B-3C"; an empty text gives "-----").
std::string FormatMacAddress(std::string_view mac);
