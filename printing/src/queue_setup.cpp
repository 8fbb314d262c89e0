#include "printing/queue_setup.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "psi/psi.h"

namespace printing {
namespace {

// Between two looks at a job's state (nominal; the timing scale applies).
constexpr std::chrono::milliseconds kJobPollInterval{500};

constexpr std::size_t kMaxQueueName = 127;

// The byte length of the UTF-8 sequence that starts with `lead`, 0 when it
// cannot start one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// `text` with every character CheckQueueName refuses turned into '-'; a
// sequence that is not UTF-8 counts as one such character per byte.
std::string Sanitized(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
    if (length == 0 || i + length > text.size()) {
      out.push_back('-');
      ++i;
      continue;
    }
    const std::string piece = text.substr(i, length);
    // Checked with a letter beside it, so that a lone digit is not refused
    // for being "only digits".
    out += CheckQueueName("a" + piece, nullptr) ? piece : std::string("-");
    i += length;
  }
  return out;
}

bool SameStatus(const JobStatus& a, const JobStatus& b) {
  return a.state == b.state && a.reasons == b.reasons && a.printerMessage == b.printerMessage;
}

}  // namespace

std::string DefaultQueueName(const std::string& serverName, int usbPort) {
  const std::string suffix = "-port" + std::to_string(usbPort);
  std::string base = Sanitized(serverName.empty() ? std::string("Printer") : serverName);
  if (base.size() + suffix.size() > kMaxQueueName) {
    std::size_t cut = kMaxQueueName - suffix.size();
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return base + suffix;
}

std::string QueueInfo(const PrinterOnPort& printer, const std::string& serverName) {
  std::string model = printer.model;
  if (model.empty()) {
    const DeviceId& id = printer.deviceId;
    model = id.model;
    // "HP" and "LaserJet 1020" make "HP LaserJet 1020", but "HP" and
    // "HP LaserJet 1020" do not make "HP HP LaserJet 1020".
    if (!id.manufacturer.empty() &&
        strncasecmp(id.model.c_str(), id.manufacturer.c_str(), id.manufacturer.size()) != 0) {
      model = id.model.empty() ? id.manufacturer : id.manufacturer + " " + id.model;
    }
  }
  if (model.empty()) model = "Printer";
  const std::string server = serverName.empty() ? std::string("the print server") : serverName;
  return model + " on " + server + ", USB port " + std::to_string(printer.usbPort);
}

std::string PreferredUri(const std::vector<ProbeAnswer>& answers) {
  for (PrintProtocol wanted : {PrintProtocol::kAppSocket, PrintProtocol::kLpd, PrintProtocol::kIpp}) {
    for (const ProbeAnswer& answer : answers) {
      if (answer.protocol == wanted && answer.answered && !answer.uri.empty()) return answer.uri;
    }
  }
  return {};
}

bool AnsweredIpp(const std::vector<ProbeAnswer>& answers) {
  return std::any_of(answers.begin(), answers.end(), [](const ProbeAnswer& a) {
    return a.protocol == PrintProtocol::kIpp && a.answered;
  });
}

QueueOutcome CreateQueue(CupsClient& client, const QueuePlan& plan, Replace replace) {
  QueueOutcome outcome;
  outcome.cups = client.QueueExists(plan.queueName, outcome.existed);
  if (!outcome.cups.ok()) return outcome;
  if (outcome.existed && replace != Replace::kYes) return outcome;
  if (plan.driver.driver.name.empty()) {
    outcome.cups = {CupsStatus::kRefused,
                    "No driver was chosen for the queue \"" + plan.queueName + "\""};
    return outcome;
  }
  outcome.cups = client.AddQueue({plan.queueName, plan.deviceUri, plan.driver.driver.name,
                                  plan.info, plan.location});
  if (!outcome.cups.ok()) return outcome;
  outcome.created = true;
  if (plan.makeDefault) {
    // The queue stays when only this fails: it prints, it is just not the
    // default, and the message says so.
    outcome.cups = client.SetDefault(plan.queueName);
    outcome.madeDefault = outcome.cups.ok();
  }
  return outcome;
}

CupsOutcome FollowJob(CupsClient& client, int jobId, JobStatus& status,
                      const std::function<void(const JobStatus&)>& seen, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  bool first = true;
  while (true) {
    JobStatus now;
    CupsOutcome outcome = client.Job(jobId, now);
    if (!outcome.ok()) return outcome;
    if (first || !SameStatus(now, status)) {
      status = now;
      if (seen) seen(status);
    }
    first = false;
    if (status.finished()) return {};
    std::unique_lock lock(mutex);
    // Wakes at once when the caller stops.
    wake.wait_for(lock, stop, PSIScaled(kJobPollInterval), [] { return false; });
    if (stop.stop_requested()) return {};
  }
}

}  // namespace printing
