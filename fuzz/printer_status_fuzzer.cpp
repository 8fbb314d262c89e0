// The printer status report, the reply to "9020:", as the printer pages and
// skyvale-cli read it: ParsePrinterStatus for each port.
//
// Input: the report's text (the reply area up to its first zero byte).
#include <cstring>
#include <string>
#include <string_view>

#include "device/svpjlut.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw = fuzz::AsText({data, size});
  const std::string_view report = raw.substr(0, raw.find('\0'));
  for (int port : {-1, 0, 1, 2, 3, 4, kPortSP}) {
    const std::string status = ParsePrinterStatus(port, report);
    if (port < 1 || port > 3) {
      fuzz::Check(status.empty(), "only ports 1 to 3 have a status");
      continue;
    }
    fuzz::Check(status.find('\n') == std::string::npos, "the status ends before its line feed");
    if (!status.empty()) {
      fuzz::Check(report.find("PRINTER STATUS") != std::string_view::npos, "a status needs its marker");
      fuzz::Check(report.find(status) != std::string_view::npos, "the status is text of the report");
    }
  }
  return 0;
}
