#include "print_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "device.h"

namespace qvrsim {

namespace {

// Longer lines, and control files, are nothing a sender of print jobs needs;
// they end the connection instead of growing without bound.
constexpr std::size_t kMaxLpdLine = 1024;
constexpr std::uint64_t kMaxControlFile = 64 * 1024;
constexpr char kAcknowledge = '\0';
constexpr char kRefusal = '\1';

// The queue of a USB port: "lp1", "lp2"; 0 for any other name.
int QueuePort(const std::string& queue) {
  if (queue == "lp1") return 1;
  if (queue == "lp2") return 2;
  return 0;
}

std::string QueueState(const std::string& queue, const Printers& printers) {
  const int port = QueuePort(queue);
  if (port == 0) return queue + ": unknown queue\n";
  const PrinterPort& printer = printers[port - 1];
  if (!printer.present) return queue + ": no printer\n";
  if (ReadyToPrint(printer)) return queue + ": ready, no entries\n";
  return queue + ": waiting, printer " + PrinterTrouble(printer) + "\n";
}

std::string Hex(char c) {
  static const char digits[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

}  // namespace

bool ReadyToPrint(const PrinterPort& port) { return PrinterTrouble(port).empty(); }

std::string PrinterTrouble(const PrinterPort& port) {
  if (!port.present) return "no printer";
  if (port.statusDigit != '0') return std::string("error ") + port.statusDigit;
  return port.statusText == "Ready" ? "" : port.statusText;
}

// ---------------------------------------------------------------------------

JobFile::JobFile(std::string folder) : folder_(std::move(folder)) {}

JobFile::~JobFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
}

bool JobFile::open() {
  // Hidden, and unique among the simulators of all processes.
  static std::atomic<unsigned> counter{0};
  temp_ =
      folder_ + "/.qvrsim-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".part";
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ >= 0) return true;
  error_ = temp_ + ": " + std::strerror(errno);
  temp_.clear();
  return false;
}

void JobFile::write(std::string_view bytes) {
  bytes_ += bytes.size();
  if (bytes.empty() || folder_.empty() || !error_.empty() || (fd_ < 0 && !open())) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = temp_ + ": " + std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string JobFile::save(const std::string& name, std::string* error) {
  if (folder_.empty()) return {};
  if (error_.empty() && fd_ < 0) open();  // a job without data bytes
  if (fd_ >= 0 && close(fd_) != 0 && error_.empty()) error_ = temp_ + ": " + std::strerror(errno);
  fd_ = -1;
  const std::string path = folder_ + "/" + name;
  if (error_.empty() && rename(temp_.c_str(), path.c_str()) != 0) {
    error_ = path + ": " + std::strerror(errno);
  }
  if (!error_.empty()) {
    if (error) *error = error_;
    return {};
  }
  temp_.clear();
  return path;
}

// ---------------------------------------------------------------------------

PrintSession::PrintSession(PrintProtocol protocol, int usbPort, std::string folder)
    : state_(protocol == PrintProtocol::Raw ? State::Raw : State::Command),
      port_(protocol == PrintProtocol::Raw ? usbPort : 0),
      file_(std::move(folder)) {}

bool PrintSession::waiting(const Printers& printers) const {
  return !ended_ && port_ != 0 && !ReadyToPrint(printers[port_ - 1]);
}

std::string PrintSession::takeReply() { return std::exchange(reply_, {}); }

void PrintSession::feed(std::string_view bytes, const Printers& printers) {
  input_.append(bytes);
  while (!ended_ && !waiting(printers)) {
    std::string line;
    switch (state_) {
      case State::Raw:
        file_.write(input_);
        input_.clear();
        return;
      case State::Command:
        if (!takeLine(&line)) return;
        command(line, printers);
        break;
      case State::Acknowledge:  // the printer is ready: the job may come
        reply_ += kAcknowledge;
        state_ = State::Subcommand;
        break;
      case State::Subcommand:
        if (!takeLine(&line)) return;
        subcommand(line);
        break;
      case State::ControlFile:
      case State::DataFile: {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, input_.size()));
        if (state_ == State::ControlFile) {
          control_.append(input_, 0, n);
        } else {
          file_.write(std::string_view(input_).substr(0, n));
        }
        input_.erase(0, n);
        remaining_ -= n;
        if (remaining_ > 0) return;
        if (state_ == State::ControlFile) {
          haveControl_ = true;
        } else {
          ++dataFiles_;
        }
        state_ = State::FileEnd;
        break;
      }
      case State::FileEnd:  // each file is followed by one zero byte
        if (input_.empty()) return;
        if (input_[0] != '\0') return refuse("a file not ended by a zero byte");
        input_.erase(0, 1);
        reply_ += kAcknowledge;
        state_ = State::Subcommand;
        break;
    }
  }
}

bool PrintSession::takeLine(std::string* line) {
  const auto end = input_.find('\n');
  if (end == std::string::npos) {
    if (input_.size() > kMaxLpdLine) {
      refuse("a line of more than " + std::to_string(kMaxLpdLine) + " bytes");
    }
    return false;
  }
  *line = input_.substr(0, end);
  input_.erase(0, end + 1);
  return true;
}

void PrintSession::command(const std::string& line, const Printers& printers) {
  if (line.empty()) return refuse("an empty command");
  // "<code><queue>[ <operands>]"
  const std::string queue = line.substr(1, line.find_first_of(" \t", 1) - 1);
  const std::string shown = LogValue("", queue);
  switch (line[0]) {
    case '\1':
      reply_ += kAcknowledge;
      ended_ = true;
      note_ = "print waiting jobs of " + shown + " acknowledged";
      return;
    case '\2': {
      const int port = QueuePort(queue);
      if (port == 0) return refuse("job for the unknown queue " + shown);
      if (!printers[port - 1].present) return refuse("job for " + shown + " without a printer");
      port_ = port;
      state_ = State::Acknowledge;
      return;
    }
    case '\3':
    case '\4':
      reply_ += QueueState(queue, printers);
      ended_ = true;
      note_ = "state of " + shown + " sent";
      return;
    default:
      return refuse("command " + Hex(line[0]));
  }
}

void PrintSession::subcommand(const std::string& line) {
  // "<code><size> <file name>": 0x02 control file, 0x03 data file.
  if (line.empty() || (line[0] != '\2' && line[0] != '\3')) {
    return refuse("subcommand " + (line.empty() ? std::string("(empty)") : Hex(line[0])));
  }
  const std::string size = line.substr(1, line.find(' ', 1) - 1);
  if (size.empty() || size.size() > 12 ||
      !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return refuse("a file size that is not a number");
  }
  remaining_ = std::stoull(size);
  const bool control = line[0] == '\2';
  if (control && remaining_ > kMaxControlFile)
    return refuse("a control file of " + size + " bytes");
  if (control) control_.clear();
  reply_ += kAcknowledge;
  state_ = control ? State::ControlFile : State::DataFile;
}

void PrintSession::refuse(std::string why) {
  reply_ += kRefusal;
  ended_ = true;
  refused_ = true;
  note_ = std::move(why) + " refused";
}

std::optional<PrintSession::Job> PrintSession::finish(bool peerClosed) {
  if (state_ == State::Raw) {
    // A connection that brings no data (a port probe) is no job.
    if (!peerClosed || file_.bytes() == 0) return std::nullopt;
    return Job{port_, file_.bytes(), {}, {}};
  }
  if (refused_ || state_ != State::Subcommand || !haveControl_ || dataFiles_ == 0) {
    if (!refused_ && port_ != 0) {
      note_ = "job for lp" + std::to_string(port_) + " ended before it was complete, dropped";
    }
    return std::nullopt;
  }
  Job job{port_, file_.bytes(), {}, {}};
  std::string source;  // 'N': the name of the file printed
  std::size_t begin = 0;
  while (begin < control_.size()) {
    const std::size_t end = std::min(control_.find('\n', begin), control_.size());
    const std::string text = control_.substr(begin, end - begin);
    if (!text.empty() && text[0] == 'J') job.name = text.substr(1);
    if (!text.empty() && text[0] == 'N' && source.empty()) source = text.substr(1);
    if (!text.empty() && text[0] == 'P') job.user = text.substr(1);
    begin = end + 1;
  }
  if (job.name.empty()) job.name = source;
  return job;
}

}  // namespace qvrsim
