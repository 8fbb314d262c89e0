#include "device/survey.h"

#include <algorithm>

namespace {

// The field before the record's first form feed; the record keeps the rest.
// Without a form feed the field is empty and the record stays as it is.
std::string TakeField(std::string_view& record) {
  const std::size_t separator = record.find(kSurveyFieldSeparator);
  if (separator == std::string_view::npos) return {};
  std::string field(record.substr(0, separator));
  record.remove_prefix(separator + 1);
  return field;
}

std::string_view Last(std::string_view text, std::size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

}  // namespace

std::vector<SurveyEntry> ParseSurveyList(std::string_view surveyText) {
  std::vector<SurveyEntry> entries;
  std::size_t end;
  while ((end = surveyText.find(kSurveyRecordEnd)) != std::string_view::npos) {
    std::string_view record = surveyText.substr(0, end);
    SurveyEntry entry;
    entry.ssid = TakeField(record);
    entry.macAddress = TakeField(record);
    entry.channel = TakeField(record);
    entry.extraField = TakeField(record);
    entry.securityCode = TakeField(record);
    entry.signal = std::string(record);
    entries.push_back(std::move(entry));
    surveyText.remove_prefix(end + 1);
  }
  return entries;
}

std::string FormatMacAddress(std::string_view mac) {
  std::string upper(mac);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  const std::string_view text = upper;

  std::string result(text.substr(0, 2));
  result.push_back('-');
  for (std::size_t n : {10, 8, 6, 4}) {
    result.append(Last(text, n).substr(0, 2)).push_back('-');
  }
  result.append(Last(text, 2));
  return result;
}
