// Opening a document (the guides, the PDF reader installer) with the
// desktop's default application, as the shell's "open" verb does. Results are
// the shell's codes (appkit/program_starter.h): 2 file not found, 3 path not
// found, 5 access denied, 31 no application for the file; above 32 opened.
#pragma once

#include <chrono>
#include <string>

namespace launcher {

class DocumentOpener {
 public:
  virtual ~DocumentOpener() = default;
  // `path` may be relative to the current directory.
  virtual int Open(const std::string& path) = 0;
};

// How long the desktop's opener is given to say that no application takes
// the file. One that is still running then is showing the document.
inline constexpr std::chrono::milliseconds kOpenerAnswerWait{1500};

// Checks the file, then hands it to xdg-open (an argument vector, no shell).
// xdg-open missing, or ending with its "no method" or "action failed"
// status, gives 31.
class DesktopDocumentOpener final : public DocumentOpener {
 public:
  explicit DesktopDocumentOpener(double timingScale = 1.0, std::string opener = "xdg-open")
      : scale_(timingScale), opener_(std::move(opener)) {}
  int Open(const std::string& path) override;

 private:
  double scale_;
  std::string opener_;
};

// The check both openers and starters begin with: 2, 3 or 5 for a file that
// cannot be opened, 0 when it can.
int CheckDocument(const std::string& path);

}  // namespace launcher
