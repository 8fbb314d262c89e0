// The site survey list (setting 7021) as the network pages and skyvale-cli
// read it: ParseSurveyList splits it into networks, FormatMacAddress shows
// each network's MAC address.
//
// Input: the text of setting 7021.
#include <algorithm>
#include <string>
#include <string_view>

#include "device/survey.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText({data, size});
  const auto entries = ParseSurveyList(text);
  fuzz::Check(entries.size() == static_cast<std::size_t>(std::count(text.begin(), text.end(),
                                                                     kSurveyRecordEnd)),
              "one entry per record end");

  std::size_t totalBytes = 0;
  for (const SurveyEntry& e : entries) {
    for (const std::string* field :
         {&e.ssid, &e.macAddress, &e.channel, &e.extraField, &e.securityCode, &e.signal}) {
      fuzz::Check(field->find(kSurveyRecordEnd) == std::string::npos,
                  "no field runs into the next record");
      totalBytes += field->size();
    }
    for (const std::string* field : {&e.ssid, &e.macAddress, &e.channel, &e.extraField,
                                     &e.securityCode}) {
      fuzz::Check(field->find(kSurveyFieldSeparator) == std::string::npos,
                  "only the last field keeps extra separators");
    }

    const std::string mac = FormatMacAddress(e.macAddress);
    fuzz::Check(mac.size() >= 5 && mac.size() <= 5 + 12, "six groups of at most two");
    fuzz::Check(std::none_of(mac.begin(), mac.end(), [](char c) { return c >= 'a' && c <= 'z'; }),
                "upper case");
    if (e.macAddress.size() == 12) {
      fuzz::Check(mac.size() == 17, "twelve digits show as six pairs");
      for (std::size_t i = 0; i < 6; ++i) {
        std::string pair = e.macAddress.substr(2 * i, 2);
        for (char& c : pair) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        fuzz::Check(mac.substr(3 * i, 2) == pair, "the pairs in the text's order");
        if (i < 5) fuzz::Check(mac[3 * i + 2] == '-', "pairs joined by dashes");
      }
    }
  }
  fuzz::Check(totalBytes <= text.size(), "fields never hold more than the text");
  return 0;
}
