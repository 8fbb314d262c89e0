#include "device/svpjlut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "psi/psi.h"

namespace {

constexpr std::string_view kLogLabel = "PrinterQuery";
constexpr std::string_view kModelMarker = "MODEL:";
constexpr std::string_view kStateMarker = "STATE";
constexpr std::string_view kPrinterStatusMarker = "PRINTER STATUS";

// Places named in the diagnostic log.
constexpr int kPlaceStatusText = 100;
constexpr int kPlaceStatusCopy = 101;
constexpr int kPlaceProbe = 200;
constexpr int kPlaceProbeDecode = 201;
constexpr int kPlaceModel = 300;

// Text of a reply area: up to its first zero byte, never past `length`.
std::string_view ReplyText(const char* reply, int length) {
  const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  return std::string_view(reply, strnlen(reply, n));
}

}  // namespace

std::string BuildBidirectionalRequest(int port) {
  std::string_view prefix;
  switch (port) {
    case 1: prefix = "9500: P10000"; break;
    case 2: prefix = "9500: P20000"; break;
    case 3: prefix = "9500: P30000"; break;
    case kPortSP: prefix = "9500: SP0000"; break;
    default: return {};
  }
  std::string request(prefix);
  request.append(kBidirectionalQuestion).append("\r\n");
  return request;
}

int DecodeBidirectionalReply(std::string_view reply, bool& bidirectional, std::string& answer) {
  bidirectional = false;
  if (reply.empty()) {
    answer.clear();
    return COMMAND_OK;
  }
  const std::string_view rest = reply.substr(1);
  switch (reply.front()) {
    case '0':
      bidirectional = true;
      answer.assign(rest);
      return COMMAND_OK;
    case '1':
      answer.assign(rest);
      return kProbeStatus1;
    case '2':
      answer.assign(rest);
      return kProbeStatus2;
    case '3':
      answer.assign(rest);
      return kProbeStatus3;
    default:
      return COMMAND_OK;
  }
}

int ModelNameFromAnswer(std::string_view answer, std::string& name) {
  name.clear();
  if (answer.find(kModelMarker) == std::string_view::npos) return COMMAND_FAILED;
  // The name is taken from where the marker stands when the answer begins
  // with it, as the print server sends it.
  const std::size_t start = kModelMarker.size();
  const std::size_t lineEnd = answer.find("\r\n", start);
  if (lineEnd != std::string_view::npos) name.assign(answer.substr(start, lineEnd - start));
  return COMMAND_OK;
}

std::string ParsePrinterStatus(int port, std::string_view statusReport) {
  if (port < 1 || port > 3) return {};

  std::size_t from = 0;
  std::size_t state = std::string_view::npos;
  for (int i = 0; i < port; ++i) {
    state = statusReport.find(kStateMarker, from);
    if (state == std::string_view::npos) return {};
    from = state + kStateMarker.size();
  }

  std::string_view block = statusReport.substr(std::min(statusReport.size(), from + 1));
  block = block.substr(0, block.find('('));  // npos keeps all of it

  const std::size_t marker = block.find(kPrinterStatusMarker);
  if (marker == std::string_view::npos) return {};
  const std::string_view after =
      block.substr(std::min(block.size(), marker + kPrinterStatusMarker.size() + 1));
  const std::size_t lineFeed = after.find('\n');
  if (lineFeed == std::string_view::npos) return {};
  return std::string(after.substr(0, lineFeed));
}

PrinterQuery::PrinterQuery(bool cleanupLibraryOnDestroy)
    : reply_(new (std::nothrow) char[kReplyBufferSize]()),
      cleanupLibrary_(cleanupLibraryOnDestroy) {}

PrinterQuery::~PrinterQuery() {
  CloseDiagnosticLog();
  reply_.reset();
  if (cleanupLibrary_) PSICleanup();
}

bool PrinterQuery::OpenDiagnosticLog(const std::string& path) {
  CloseDiagnosticLog();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                        S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  log_ = ::fdopen(fd, "a");
  if (log_ == nullptr) {
    ::close(fd);
    return false;
  }
  return true;
}

void PrinterQuery::CloseDiagnosticLog() {
  if (log_ != nullptr) std::fclose(log_);
  log_ = nullptr;
}

void PrinterQuery::Log(int place, std::string_view message) {
  if (log_ == nullptr) return;
  // A log that cannot be written is no reason to fail a query.
  std::fprintf(log_, "%.*s, %d, %.*s\n", static_cast<int>(kLogLabel.size()), kLogLabel.data(),
               place, static_cast<int>(message.size()), message.data());
  std::fflush(log_);
}

void PrinterQuery::LogResult(int place, int psiResult) {
  switch (psiResult) {
    case PSI_OK:
      return;
    case FAIL:
      Log(place, "PSISendResp() returned FAIL");
      return;
    case ERR_NETWORK:
      Log(place, "PSISendResp() returned ERR_NETWORK");
      return;
    case ERR_DEVICE_NOTFOUND:
      Log(place, "PSISendResp() returned ERR_DEVICE_NOTFOUND");
      return;
    default:
      Log(place, "PSISendResp() returned unknown error code");
      return;
  }
}

int PrinterQuery::Exchange(const std::string& deviceId, std::string_view request,
                           int& replyLength, int place) {
  if (deviceId.empty() || request.empty() || !reply_) {
    Log(place, "Invalid argument");
    return COMMAND_BAD_ARGUMENT;
  }
  replyLength = 0;
  std::memset(reply_.get(), 0, kReplyBufferSize);
  try {
    const int result = PSISendResp(deviceId.c_str(), request.data(),
                                   static_cast<int>(request.size()), reply_.get(), &replyLength);
    LogResult(place, result);
    replyLength = std::clamp(replyLength, 0, kReplyBufferSize);
    return MapPsiResult(result);
  } catch (...) {
    Log(place, "System runs out of memory");
    return COMMAND_EXCEPTION;
  }
}

int PrinterQuery::QueryStatusText(const std::string& deviceId, std::string& text) {
  if (deviceId.empty()) {
    Log(kPlaceStatusText, "Invalid argument");
    return COMMAND_BAD_ARGUMENT;
  }
  int length = 0;
  const int result = Exchange(deviceId, kStatusRequest, length, kPlaceStatusText);
  if (result != COMMAND_OK) return result;
  try {
    text.assign(ReplyText(reply_.get(), length));
    return COMMAND_OK;
  } catch (...) {
    Log(kPlaceStatusCopy, "System runs out of memory");
    return COMMAND_EXCEPTION;
  }
}

int PrinterQuery::QueryBidirectional(const std::string& deviceId, int port, bool& bidirectional,
                                     std::string& answer) {
  try {
    const std::string request = BuildBidirectionalRequest(port);
    if (deviceId.empty() || request.empty()) {
      Log(kPlaceProbe, "Invalid argument");
      return COMMAND_BAD_ARGUMENT;
    }
    int length = 0;
    const int result = Exchange(deviceId, request, length, kPlaceProbe);
    if (result != COMMAND_OK) return result;
    return DecodeBidirectionalReply(ReplyText(reply_.get(), length), bidirectional, answer);
  } catch (...) {
    Log(kPlaceProbeDecode, "System runs out of memory");
    return COMMAND_EXCEPTION;
  }
}

int PrinterQuery::GetPrinterModel(const std::string& deviceId, int port, PrinterInfo& info) {
  try {
    info.model.clear();
    if (deviceId.empty() || port < 0) {
      Log(kPlaceModel, "Invalid argument");
      return COMMAND_BAD_ARGUMENT;
    }
    bool bidirectional = false;
    std::string answer;
    const int result = QueryBidirectional(deviceId, port, bidirectional, answer);
    if (result != COMMAND_OK) return result;
    if (!bidirectional) return COMMAND_OK;

    std::string name;
    if (ModelNameFromAnswer(answer, name) != COMMAND_OK) return COMMAND_FAILED;
    info.model = name.empty() ? std::string(kUnknownPrinterModel) : name;
    return COMMAND_OK;
  } catch (...) {
    Log(kPlaceModel, "System runs out of memory");
    return COMMAND_EXCEPTION;
  }
}
