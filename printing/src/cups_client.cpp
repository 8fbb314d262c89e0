#include "printing/cups_client.h"

#include <cups/cups.h>

#include <map>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "printing/driver_choice.h"
#include "psi/psi.h"

namespace printing {
namespace {

// How long a connection to the scheduler may take before we say it is not
// running (nominal; the timing scale applies). A local scheduler answers at
// once; this only bounds a CUPS_SERVER on another machine that is gone.
constexpr std::chrono::milliseconds kConnectTimeout{10000};

// A prompt that keeps being answered with a password CUPS refuses would loop
// for ever inside libcups: after this many answers in one request we give up.
constexpr int kMaxPromptsPerRequest = 3;

// CUPS keeps its own test page here (CUPS_DATADIR moves it, as for CUPS's
// own programs).
constexpr const char* kDefaultDataDir = "/usr/share/cups";

// printer-info and printer-location are text(127) for CUPS.
constexpr std::size_t kMaxTextLength = 127;

// A job the printer fails is aborted instead of the queue being stopped
// (CUPS's default): a print server that was switched off for a moment does
// not leave a disabled queue for the user to find later, and the port tool
// sees the job end and can say why.
constexpr const char* kErrorPolicy = "abort-job";

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

void Wipe(std::string& secret) {
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// `text` cut to `limit` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

bool IsAuthorizationStatus(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
         status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
         status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ||
         status == IPP_STATUS_ERROR_CUPS_PKI;
}

// How a failure is put to the user: what CUPS did not do, and the same as an
// action for the sentence about a missing password.
struct Wording {
  std::string refusal;  // "CUPS did not remove the queue \"Office\""
  std::string action;   // "remove the queue \"Office\""
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// True when `text` is UTF-8 without overlong forms or surrogates.
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The sequence's length, its smallest code point (shorter forms are
    // overlong), and the lead byte's bits.
    std::size_t more = 0;
    unsigned min = 0;
    unsigned code = 0;
    if ((c & 0xE0) == 0xC0) {
      more = 1;
      min = 0x80;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
      min = 0x800;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
      min = 0x10000;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

std::string JobStateText(JobState state) {
  switch (state) {
    case JobState::kPending: return "pending";
    case JobState::kHeld: return "held";
    case JobState::kProcessing: return "processing";
    case JobState::kStopped: return "stopped";
    case JobState::kCanceled: return "canceled";
    case JobState::kAborted: return "aborted";
    case JobState::kCompleted: return "completed";
  }
  return "unknown";
}

bool CheckQueueName(const std::string& name, std::string* why) {
  const auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (name.empty()) return refuse("the name is empty");
  // CUPS counts bytes, not characters.
  if (name.size() > 127) return refuse("the name is longer than 127 bytes");
  if (!IsUtf8(name)) return refuse("the name is not valid UTF-8 text");
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return refuse("the name contains a blank or a control character");
    // CUPS refuses all of these but '@', which it takes as the start of a
    // server's name ("queue@host"): a local queue named with one would be
    // mistaken for a remote one by CUPS's own commands.
    if (std::strchr("/#\\?'\"@", c)) {
      return refuse("the name contains one of / # \\ ? ' \" @");
    }
  }
  // lp and lpstat take a bare number for a job, not a queue.
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return refuse("the name is only digits");
  }
  if (why) why->clear();
  return true;
}

struct CupsClient::Impl {
  std::string host;  // a host name or a domain socket's path
  int port = 631;
  http_t* http = nullptr;
  PasswordPrompt prompt;
  // The password libcups is given, only while a request runs.
  std::string password;
  int prompts = 0;

  ~Impl() {
    if (http) httpClose(http);
    Wipe(password);
  }

  std::string Server() const {
    if (!host.empty() && host.front() == '/') return host;
    return host + ":" + std::to_string(port);
  }

  CupsOutcome NotRunning() const {
    return {CupsStatus::kNotRunning, "CUPS is not running at " + Server()};
  }

  // "ipp://localhost:631/printers/NAME": the scheduler reads only the path.
  std::string PrinterUri(const std::string& name) const {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", port,
                     "/printers/%s", name.c_str());
    return uri;
  }

  http_t* Connection() {
    if (http) return http;
    const auto timeout = PSIScaled(kConnectTimeout);
    http = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                        static_cast<int>(std::min<long long>(timeout.count(), 0x7fffffff)),
                        nullptr);
    return http;
  }

  static const char* PasswordCallback(const char* text, http_t*, const char*, const char*,
                                      void* data) {
    auto* self = static_cast<Impl*>(data);
    if (!self->prompt || ++self->prompts > kMaxPromptsPerRequest) return nullptr;
    std::optional<std::string> answer;
    try {
      answer = self->prompt(Text(text));
    } catch (...) {
      // A prompt that fails is a prompt cancelled; nothing may unwind
      // through libcups.
      return nullptr;
    }
    if (!answer) return nullptr;
    Wipe(self->password);
    self->password = *answer;
    Wipe(*answer);
    return self->password.c_str();
  }

  struct Reply {
    Ipp ipp;
    ipp_status_t status = IPP_STATUS_OK;
    std::string text;
    bool connected = true;
    bool ok() const { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }
  };

  // Sends `request` (always consumed) to `resource`, with `file` as its
  // document when given. The password callback is this client's only for the
  // time of the request: libcups keeps it per thread, and nothing of ours
  // may be left there to be called after we are gone.
  Reply Send(ipp_t* request, const std::string& resource, const char* file = nullptr) {
    Reply reply;
    http_t* connection = Connection();
    if (!connection) {
      ippDelete(request);
      reply.connected = false;
      reply.status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
      return reply;
    }
    prompts = 0;
    cupsSetPasswordCB2(&Impl::PasswordCallback, this);
    ipp_t* response = file ? cupsDoFileRequest(connection, request, resource.c_str(), file)
                           : cupsDoRequest(connection, request, resource.c_str());
    cupsSetPasswordCB2(nullptr, nullptr);
    Wipe(password);
    reply.ipp.reset(response);
    reply.status = cupsLastError();
    reply.text = Text(cupsLastErrorString());
    if (!response && reply.status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
      reply.connected = false;
    }
    return reply;
  }

  // The outcome of a failed reply, `missing` being what a not-found status
  // means for this request.
  CupsOutcome Failure(const Reply& reply, const Wording& wording,
                      CupsStatus missing = CupsStatus::kRefused) const {
    if (!reply.connected) return NotRunning();
    const std::string detail = reply.text.empty() ? ippErrorString(reply.status) : reply.text;
    if (IsAuthorizationStatus(reply.status)) {
      return {CupsStatus::kNotAuthorized, "CUPS needs an administrator's password to " +
                                              wording.action +
                                              ", and it was not given or not accepted: " + detail};
    }
    const CupsStatus status =
        reply.status == IPP_STATUS_ERROR_NOT_FOUND ? missing : CupsStatus::kRefused;
    return {status, wording.refusal + ": " + detail};
  }

  static ipp_t* NewRequest(ipp_op_t op) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
  }

  ipp_t* NewPrinterRequest(ipp_op_t op, const std::string& queue) const {
    ipp_t* request = NewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterUri(queue).c_str());
    return request;
  }

  CupsOutcome GetPpds(const std::string& deviceId, std::vector<Driver>& out) {
    out.clear();
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PPDS);
    if (!deviceId.empty()) {
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_TEXT, "ppd-device-id", nullptr,
                   deviceId.c_str());
    }
    static const char* const kWanted[] = {"ppd-name", "ppd-make", "ppd-make-and-model",
                                          "ppd-device-id"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    Reply reply = Send(request, "/");
    // Not found: no driver matches, which is an answer, not a failure.
    if (reply.connected && reply.status == IPP_STATUS_ERROR_NOT_FOUND) return {};
    if (!reply.ok()) return Failure(reply, {"CUPS did not list its drivers", "list the drivers"});
    ipp_t* ipp = reply.ipp.get();
    for (ipp_attribute_t* attr = ippFirstAttribute(ipp); attr;) {
      if (ippGetGroupTag(attr) != IPP_TAG_PRINTER) {
        attr = ippNextAttribute(ipp);
        continue;
      }
      Driver driver;
      // One driver's attributes run up to the next group (a separator).
      for (; attr && ippGetGroupTag(attr) == IPP_TAG_PRINTER; attr = ippNextAttribute(ipp)) {
        const char* name = ippGetName(attr);
        if (!name) continue;
        const std::string value = Text(ippGetString(attr, 0, nullptr));
        if (!std::strcmp(name, "ppd-name")) driver.name = value;
        else if (!std::strcmp(name, "ppd-make")) driver.make = value;
        else if (!std::strcmp(name, "ppd-make-and-model")) driver.makeAndModel = value;
        else if (!std::strcmp(name, "ppd-device-id")) driver.deviceId = value;
      }
      if (!driver.name.empty()) out.push_back(std::move(driver));
    }
    return {};
  }

  // One CUPS-Add-Modify-Printer with the attributes `fill` adds.
  template <typename Fill>
  CupsOutcome Modify(const std::string& queue, Fill fill, const Wording& wording) {
    ipp_t* request = NewPrinterRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
    fill(request);
    Reply reply = Send(request, "/admin/");
    if (!reply.ok()) return Failure(reply, wording);
    return {};
  }
};

namespace {

// The model names to ask CUPS with, best first: the printer's own device ID,
// then with the model's last words left off ("LaserJet 1020", "LaserJet"),
// as CUPS matches a driver only when the printer's model appears whole in the
// driver's, and drivers often name a family of models. "Hewlett-Packard" is
// asked as "HP", the name CUPS's drivers use.
std::vector<DeviceId> DeviceIdQueries(const DeviceId& id) {
  std::vector<DeviceId> queries{id};
  DeviceId base = id;
  if (strcasecmp(base.manufacturer.c_str(), "Hewlett-Packard") == 0) base.manufacturer = "HP";
  std::vector<std::string> words;
  for (std::size_t i = 0; i < base.model.size();) {
    const std::size_t end = std::min(base.model.find_first_of(" \t", i), base.model.size());
    if (end > i) words.push_back(base.model.substr(i, end - i));
    i = end + 1;
  }
  // "HP LaserJet 1020" with MFG:HP: the maker is already said.
  if (words.size() > 1 && strcasecmp(words.front().c_str(), base.manufacturer.c_str()) == 0) {
    words.erase(words.begin());
  }
  const auto add = [&queries](const DeviceId& q) {
    for (const DeviceId& seen : queries) {
      if (seen.ToIeee1284() == q.ToIeee1284()) return;
    }
    queries.push_back(q);
  };
  if (!base.manufacturer.empty()) {
    for (std::size_t n = words.size(); n >= 1; --n) {
      DeviceId q = base;
      q.model.clear();
      for (std::size_t k = 0; k < n; ++k) q.model += (k ? " " : "") + words[k];
      add(q);
    }
  }
  return queries;
}

}  // namespace

CupsClient::CupsClient() : impl_(new Impl) {
  // libcups has read CUPS_SERVER and IPP_PORT (or a cupsSetServer on this
  // thread) into these.
  impl_->host = Text(cupsServer());
  impl_->port = ippPort();
}

CupsClient::~CupsClient() { delete impl_; }

void CupsClient::SetPasswordPrompt(PasswordPrompt prompt) { impl_->prompt = std::move(prompt); }

std::string CupsClient::Server() const { return impl_->Server(); }

CupsOutcome CupsClient::Drivers(const DeviceId& id, std::vector<Driver>& out) {
  out.clear();
  if (id.empty()) return AllDrivers(out);
  for (const DeviceId& query : DeviceIdQueries(id)) {
    std::vector<Driver> found;
    CupsOutcome outcome = impl_->GetPpds(query.ToIeee1284(), found);
    if (!outcome.ok()) return outcome;
    // CUPS adds IPP Everywhere to every list it answers: alone it says
    // nothing about this printer.
    const bool matched = std::any_of(found.begin(), found.end(), [](const Driver& d) {
      return d.name != kEverywhereDriver;
    });
    if (matched) {
      out = std::move(found);
      return {};
    }
  }
  return {};
}

CupsOutcome CupsClient::AllDrivers(std::vector<Driver>& out) { return impl_->GetPpds({}, out); }

CupsOutcome CupsClient::QueueExists(const std::string& name, bool& exists) {
  exists = false;
  ipp_t* request = impl_->NewPrinterRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  Impl::Reply reply = impl_->Send(request, "/");
  if (reply.connected && reply.status == IPP_STATUS_ERROR_NOT_FOUND) return {};
  if (!reply.ok()) {
    return impl_->Failure(reply, {"CUPS did not say whether the queue " + Quoted(name) + " exists",
                                  "look up the queue " + Quoted(name)});
  }
  exists = true;
  return {};
}

CupsOutcome CupsClient::AddQueue(const QueueRequest& request) {
  std::string why;
  if (!CheckQueueName(request.name, &why)) {
    return {CupsStatus::kRefused, "The queue name " + Quoted(request.name) + " cannot be used: " + why};
  }
  bool existed = false;
  if (CupsOutcome outcome = QueueExists(request.name, existed); !outcome.ok()) return outcome;

  const std::string action = (existed ? "change the queue " : "add the queue ") + Quoted(request.name);
  // A queue that was there keeps its device, texts and error policy unless
  // the whole change goes through: they are read now and put back when the
  // driver is refused after the device was changed.
  std::map<std::string, std::string> before;
  if (existed) {
    ipp_t* get = impl_->NewPrinterRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, request.name);
    static const char* const kKept[] = {"device-uri", "printer-info", "printer-location",
                                        "printer-error-policy"};
    ippAddStrings(get, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, kKept);
    Impl::Reply reply = impl_->Send(get, "/");
    if (!reply.ok()) {
      return impl_->Failure(reply, {"CUPS did not say how the queue " + Quoted(request.name) +
                                        " is set up",
                                    "look up the queue " + Quoted(request.name)});
    }
    for (const char* name : kKept)
      if (ipp_attribute_t* attr = ippFindAttribute(reply.ipp.get(), name, IPP_TAG_ZERO))
        if (const char* value = ippGetString(attr, 0, nullptr)) before[name] = value;
  }
  // Removes what this call made when a later step failed: nothing half-made
  // stays behind. A queue that was there before is put back as it was.
  const auto undo = [&](CupsOutcome failed) {
    if (existed) {
      if (before.count("device-uri") == 0) return failed;
      CupsOutcome restored = impl_->Modify(
          request.name,
          [&](ipp_t* r) {
            ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                         before["device-uri"].c_str());
            ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                         before["printer-info"].c_str());
            ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr,
                         before["printer-location"].c_str());
            if (!before["printer-error-policy"].empty())
              ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-error-policy", nullptr,
                           before["printer-error-policy"].c_str());
          },
          {"CUPS did not take back the change of the queue " + Quoted(request.name), action});
      if (!restored.ok()) failed.message += " (" + restored.message + ")";
      return failed;
    }
    bool now = false;
    if (QueueExists(request.name, now).ok() && now) {
      if (CupsOutcome removed = DeleteQueue(request.name); !removed.ok()) {
        failed.message += " (the unfinished queue could not be removed: " + removed.message + ")";
      }
    }
    return failed;
  };

  // The device first, then the driver: CUPS checks each in its own request,
  // so that its answer tells which of the two it did not accept.
  CupsOutcome outcome = impl_->Modify(
      request.name,
      [&](ipp_t* r) {
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                     request.deviceUri.c_str());
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                     CutUtf8(request.info, kMaxTextLength).c_str());
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr,
                     CutUtf8(request.location, kMaxTextLength).c_str());
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-error-policy", nullptr,
                     kErrorPolicy);
      },
      {"CUPS did not accept the device URI " + Quoted(request.deviceUri) + " for the queue " +
           Quoted(request.name),
       action});
  if (!outcome.ok()) return undo(outcome);

  outcome = impl_->Modify(
      request.name,
      [&](ipp_t* r) {
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr, request.driver.c_str());
        ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
      },
      {"CUPS did not accept the driver " + Quoted(request.driver) + " for the queue " +
           Quoted(request.name),
       action});
  if (!outcome.ok()) return undo(outcome);
  return {};
}

CupsOutcome CupsClient::DeleteQueue(const std::string& name) {
  Impl::Reply reply =
      impl_->Send(impl_->NewPrinterRequest(IPP_OP_CUPS_DELETE_PRINTER, name), "/admin/");
  if (!reply.ok()) {
    return impl_->Failure(reply, {"CUPS did not remove the queue " + Quoted(name),
                                  "remove the queue " + Quoted(name)},
                          CupsStatus::kNoSuchQueue);
  }
  return {};
}

CupsOutcome CupsClient::SetDefault(const std::string& name) {
  Impl::Reply reply =
      impl_->Send(impl_->NewPrinterRequest(IPP_OP_CUPS_SET_DEFAULT, name), "/admin/");
  if (!reply.ok()) {
    return impl_->Failure(reply, {"CUPS did not make " + Quoted(name) + " the default printer",
                                  "make " + Quoted(name) + " the default printer"},
                          CupsStatus::kNoSuchQueue);
  }
  return {};
}

CupsOutcome CupsClient::DefaultQueue(std::string& name) {
  name.clear();
  ipp_t* request = Impl::NewRequest(IPP_OP_CUPS_GET_DEFAULT);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  Impl::Reply reply = impl_->Send(request, "/");
  // Not found: there is no default printer.
  if (reply.connected && reply.status == IPP_STATUS_ERROR_NOT_FOUND) return {};
  if (!reply.ok()) {
    return impl_->Failure(reply, {"CUPS did not say which printer is the default",
                                  "read the default printer"});
  }
  if (ipp_attribute_t* attr = ippFindAttribute(reply.ipp.get(), "printer-name", IPP_TAG_NAME)) {
    name = Text(ippGetString(attr, 0, nullptr));
  }
  return {};
}

CupsOutcome CupsClient::PrintTestPage(const std::string& queue, int& jobId) {
  jobId = 0;
  const char* dataDir = std::getenv("CUPS_DATADIR");
  const std::string file = std::string(dataDir && *dataDir ? dataDir : kDefaultDataDir) +
                           "/data/testprint";
  if (access(file.c_str(), R_OK) != 0) {
    return {CupsStatus::kRefused, "CUPS's test page " + Quoted(file) + " cannot be read: " +
                                      std::strerror(errno)};
  }
  // As CUPS's web interface prints it: no document-format, so that the
  // scheduler reads the file's own type (a banner template that its filters
  // turn into the page) from its first line.
  ipp_t* request = impl_->NewPrinterRequest(IPP_OP_PRINT_JOB, queue);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "Test Page");
  Impl::Reply reply = impl_->Send(request, "/printers/" + queue, file.c_str());
  if (!reply.ok()) {
    return impl_->Failure(reply, {"CUPS did not take the test page for the queue " + Quoted(queue),
                                  "print on the queue " + Quoted(queue)},
                          CupsStatus::kNoSuchQueue);
  }
  if (ipp_attribute_t* attr = ippFindAttribute(reply.ipp.get(), "job-id", IPP_TAG_INTEGER)) {
    jobId = ippGetInteger(attr, 0);
  }
  return {};
}

CupsOutcome CupsClient::Job(int jobId, JobStatus& status) {
  status = {};
  const Wording wording{"CUPS did not give the state of job " + std::to_string(jobId),
                        "read the state of job " + std::to_string(jobId)};
  ipp_t* request = Impl::NewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", impl_->port,
                   "/jobs/%d", jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  static const char* const kWanted[] = {"job-state", "job-state-reasons", "job-printer-uri",
                                        "job-printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kWanted)), nullptr, kWanted);
  Impl::Reply reply = impl_->Send(request, "/");
  if (!reply.ok()) return impl_->Failure(reply, wording, CupsStatus::kNoSuchJob);

  ipp_t* ipp = reply.ipp.get();
  if (ipp_attribute_t* attr = ippFindAttribute(ipp, "job-state", IPP_TAG_ENUM)) {
    switch (ippGetInteger(attr, 0)) {
      case IPP_JSTATE_PENDING: status.state = JobState::kPending; break;
      case IPP_JSTATE_HELD: status.state = JobState::kHeld; break;
      case IPP_JSTATE_PROCESSING: status.state = JobState::kProcessing; break;
      case IPP_JSTATE_STOPPED: status.state = JobState::kStopped; break;
      case IPP_JSTATE_CANCELED: status.state = JobState::kCanceled; break;
      case IPP_JSTATE_ABORTED: status.state = JobState::kAborted; break;
      case IPP_JSTATE_COMPLETED: status.state = JobState::kCompleted; break;
      default: break;
    }
  }
  if (ipp_attribute_t* attr = ippFindAttribute(ipp, "job-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      if (i) status.reasons += ",";
      status.reasons += Text(ippGetString(attr, i, nullptr));
    }
  }
  // CUPS copies the queue's message into the job while it prints it and
  // keeps the last one when the job ends; before that, the queue has it.
  if (ipp_attribute_t* attr = ippFindAttribute(ipp, "job-printer-state-message", IPP_TAG_TEXT)) {
    status.printerMessage = Text(ippGetString(attr, 0, nullptr));
  }
  ipp_attribute_t* printerUri = ippFindAttribute(ipp, "job-printer-uri", IPP_TAG_URI);
  if (status.printerMessage.empty() && printerUri) {
    ipp_t* query = Impl::NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(query, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 ippGetString(printerUri, 0, nullptr));
    ippAddString(query, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    Impl::Reply printer = impl_->Send(query, "/");
    // The queue may have gone since; the job's state is still the answer.
    if (printer.ok()) {
      if (ipp_attribute_t* attr =
              ippFindAttribute(printer.ipp.get(), "printer-state-message", IPP_TAG_TEXT)) {
        status.printerMessage = Text(ippGetString(attr, 0, nullptr));
      }
    } else if (!printer.connected) {
      return impl_->NotRunning();
    }
  }
  return {};
}

}  // namespace printing
