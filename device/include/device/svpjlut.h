// Printer queries: the model and status of the printers on the print
// server's USB ports, asked through the print server.
//
// PrinterQuery owns the reply area that all its queries share, so it is not
// thread-safe: one query at a time. The results are the CommandResult codes of
// device_commands.h; the bidirectional probe adds -206 to -208.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "device/device_commands.h"

// Results of the bidirectional probe beyond the CommandResult codes: the
// print server's status digit "1", "2" or "3".
inline constexpr int kProbeStatus1 = -206;
inline constexpr int kProbeStatus2 = -207;
inline constexpr int kProbeStatus3 = -208;

// Port numbers: 1 to 3 are the printer ports P1 to P3, 101 the port named SP.
inline constexpr int kPortSP = 101;

// The question the probe puts to a printer.
inline constexpr std::string_view kBidirectionalQuestion = "Am I a bidirectional printer?";
inline constexpr std::string_view kStatusRequest = "9020:\r\n";
inline constexpr std::string_view kUnknownPrinterModel = "Unknown Printer Model";

// Output of GetPrinterModel.
struct PrinterInfo {
  // The printer's model name; empty when the printer does not answer
  // bidirectionally; "Unknown Printer Model" when its answer names none.
  std::string model;
};

// The probe request for `port`, e.g. "9500: P10000Am I a bidirectional
// printer?\r\n" for port 1; empty text for a port that does not exist.
std::string BuildBidirectionalRequest(int port);

// Decodes a probe reply read as text (up to its first zero byte): an empty
// reply gives 0 with `bidirectional` false and `answer` empty; otherwise the
// first byte is the status digit and the rest the printer's answer:
// "0" true, answer set, 0; "1".."3" false, answer set, -206..-208; any other
// byte false, answer unchanged, 0.
int DecodeBidirectionalReply(std::string_view reply, bool& bidirectional, std::string& answer);

// The model name in a bidirectional answer: from index 6 (the length of
// "MODEL:") up to the first "\r\n" at or after it; empty without such a pair.
// Returns -1 when the answer holds no "MODEL:", else 0.
int ModelNameFromAnswer(std::string_view answer, std::string& name);

// The status of `port` (1, 2 or 3) in a report from QueryStatusText: the text
// after "PRINTER STATUS" and one more character, up to the next line feed,
// searched after the port's "STATE" marker and before the first "(" that
// follows it. Empty when any of these is missing. Sends nothing.
std::string ParsePrinterStatus(int port, std::string_view statusReport);

class PrinterQuery {
 public:
  // `cleanupLibraryOnDestroy`: call PSICleanup when the object is destroyed,
  // as the program-wide instance does at exit. Leave it false for an object
  // whose lifetime ends while the protocol library is still in use.
  explicit PrinterQuery(bool cleanupLibraryOnDestroy = true);
  ~PrinterQuery();
  PrinterQuery(const PrinterQuery&) = delete;
  PrinterQuery& operator=(const PrinterQuery&) = delete;

  // Sends "9020:" and gives the whole reply as text (up to its first zero
  // byte) in `text`. 0, -2 empty deviceId, or the exchange's code.
  int QueryStatusText(const std::string& deviceId, std::string& text);

  // Sends the bidirectional probe to `port` (1, 2, 3 or 101; others give -2
  // and send nothing) and decodes the reply (DecodeBidirectionalReply).
  int QueryBidirectional(const std::string& deviceId, int port, bool& bidirectional,
                         std::string& answer);

  // Empties info.model, runs the probe and takes the model name from the
  // answer. 0 (model empty when the printer is not bidirectional, "Unknown
  // Printer Model" when the answer names none); -2 empty deviceId or negative
  // port; -1 an answer without "MODEL:"; otherwise the probe's code.
  int GetPrinterModel(const std::string& deviceId, int port, PrinterInfo& info);

  // The diagnostic log: when open, every failed exchange adds one line
  // "PrinterQuery, <place>, <message>" and is flushed. Off after construction.
  // The file is created with mode 0600 and opened for appending; a symbolic
  // link is not followed. Returns false (and leaves the log off) when it
  // cannot be opened. The log never holds request or reply contents.
  bool OpenDiagnosticLog(const std::string& path);
  void CloseDiagnosticLog();
  bool DiagnosticLogEnabled() const { return log_ != nullptr; }

 private:
  int Exchange(const std::string& deviceId, std::string_view request, int& replyLength,
               int place);
  void Log(int place, std::string_view message);
  void LogResult(int place, int psiResult);

  std::unique_ptr<char[]> reply_;  // kReplyBufferSize bytes; null when allocation failed
  std::FILE* log_ = nullptr;
  bool cleanupLibrary_;
};
