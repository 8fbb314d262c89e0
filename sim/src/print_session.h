// The print side of one TCP connection, raw or LPD, without sockets: the
// simulator feeds it what the peer sent, sends back what it answers and asks
// it at the end whether a complete job came.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qvrsim/qvrsim.h"

namespace qvrsim {

using Printers = PrinterPort[2];

// Whether the printer takes data now: present, error digit '0', and its
// status text empty or "Ready".
bool ReadyToPrint(const PrinterPort& port);
// Why it does not ("no printer", "error 2", "Paper Out"); "" when it does.
std::string PrinterTrouble(const PrinterPort& port);

// A job's data on its way into the print folder. It is written under a
// hidden temporary name and renamed when complete, so that whoever watches
// the folder never sees half a job. Without a folder only the bytes are
// counted.
class JobFile {
 public:
  explicit JobFile(std::string folder);
  ~JobFile();  // removes the temporary file of a job that was not saved
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  void write(std::string_view bytes);
  std::uint64_t bytes() const { return bytes_; }
  // Renames the data to folder/name and returns that path; "" without a
  // folder, or on failure with the reason in *error.
  std::string save(const std::string& name, std::string* error);

 private:
  bool open();

  std::string folder_;
  std::string temp_;
  int fd_ = -1;
  std::uint64_t bytes_ = 0;
  std::string error_;  // the first failure; the job is then not saved
};

class PrintSession {
 public:
  // A raw connection to the listener of USB port `usbPort` (1 or 2), or an
  // LPD connection (its port is known once it names a queue).
  PrintSession(PrintProtocol protocol, int usbPort, std::string folder);

  // Takes what the peer sent and goes on with what was kept back, as far as
  // the printers allow: nothing is taken for a printer that is not ready.
  void feed(std::string_view bytes, const Printers& printers);
  // True while the session holds its data for a printer that is not ready;
  // then the peer's data must stay unread.
  bool waiting(const Printers& printers) const;
  // Bytes for the peer (LPD acknowledgements and answers); empties them.
  std::string takeReply();
  // The session said its last word: close once the reply is sent.
  bool ended() const { return ended_; }
  // The USB port the data are for; 0 while an LPD connection named none.
  int port() const { return port_; }
  // What happened to an LPD connection that brought no job, for the log.
  const std::string& note() const { return note_; }

  struct Job {
    int port = 0;
    std::uint64_t bytes = 0;
    std::string name;  // LPD: 'J' line of the control file, else 'N'
    std::string user;  // LPD: 'P' line
  };
  // At the end of the connection (`peerClosed`: the peer closed its side,
  // rather than the connection being lost): the job, when a complete one
  // came. Its data are in file().
  std::optional<Job> finish(bool peerClosed);
  JobFile& file() { return file_; }

 private:
  enum class State { Raw, Command, Acknowledge, Subcommand, ControlFile, DataFile, FileEnd };

  bool takeLine(std::string* line);
  void command(const std::string& line, const Printers& printers);
  void subcommand(const std::string& line);
  void refuse(std::string why);

  State state_;
  int port_;
  std::string input_;  // received, not taken yet
  std::string reply_;
  bool ended_ = false;
  bool refused_ = false;
  std::string note_;
  std::uint64_t remaining_ = 0;  // bytes of the file being received
  std::string control_;
  bool haveControl_ = false;
  int dataFiles_ = 0;
  JobFile file_;
};

}  // namespace qvrsim
