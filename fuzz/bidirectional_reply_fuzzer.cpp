// The reply to the bidirectional probe ("9500:"): DecodeBidirectionalReply
// reads the status digit and the printer's answer, ModelNameFromAnswer takes
// the model name from that answer, as GetPrinterModel does.
//
// Input: the reply's text (the reply area up to its first zero byte).
#include <string>
#include <string_view>

#include "device/svpjlut.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw = fuzz::AsText({data, size});
  const std::string_view reply = raw.substr(0, raw.find('\0'));

  bool bidirectional = true;
  std::string answer = "unchanged";
  const int result = DecodeBidirectionalReply(reply, bidirectional, answer);
  const char digit = reply.empty() ? '\0' : reply.front();
  switch (digit) {
    case '0':
      fuzz::Check(result == 0 && bidirectional && answer == reply.substr(1), "0: the printer answered");
      break;
    case '1':
    case '2':
    case '3':
      fuzz::Check(result == kProbeStatus1 - (digit - '1') && !bidirectional &&
                      answer == reply.substr(1),
                  "1 to 3: the port's error, with its text");
      break;
    default:
      fuzz::Check(result == 0 && !bidirectional, "no answer");
      fuzz::Check(answer == (reply.empty() ? "" : "unchanged"), "answer emptied only for an empty reply");
      break;
  }

  // The answer as a printer would give it, whatever the status digit said.
  for (const std::string_view text : {reply, std::string_view(answer)}) {
    std::string name = "stale";
    const int found = ModelNameFromAnswer(text, name);
    const bool marker = text.find("MODEL:") != std::string_view::npos;
    fuzz::Check(found == (marker ? 0 : -1), "-1 exactly when there is no MODEL:");
    fuzz::Check(name.find("\r\n") == std::string::npos, "the name ends before its line end");
    if (!marker) fuzz::Check(name.empty(), "no name without the marker");
    if (!name.empty()) {
      fuzz::Check(text.substr(6, name.size()) == name, "the name stands after the marker's six bytes");
    }
  }
  return 0;
}
