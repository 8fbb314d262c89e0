// The Acrobat button (1021) on a desktop whose CD has no reader installer:
// the CD's installer is a Windows program, so here the button says which PDF
// viewer opens the guides, or offers to have the desktop's software installer
// add one.
//
// The desktop is reached through two small interfaces, so the decisions are
// tested without one: the query for the default application of a MIME type
// (xdg-mime here) and the software installer (PackageKit's session
// interface). The XDG folders are passed in, so tests use folders of their own.
// Nothing here is touched before the button is clicked.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

inline constexpr char kPdfMimeType[] = "application/pdf";

// The texts of the button's messages (caption: the menu's title).
inline constexpr char kInstallPdfReaderQuestion[] = "No PDF reader is installed. Install one now?";
inline constexpr char kInstallPdfReaderByHand[] =
    "Install a PDF reader such as Evince with your software centre, or: sudo apt install evince";
// "<name> will open the guides. No PDF reader needs to be installed."
std::string PdfViewerFoundText(const std::string& viewerName);

// The XDG base directories that the lookups read, most important first.
struct XdgDirs {
  std::filesystem::path configHome;               // $XDG_CONFIG_HOME, else ~/.config
  std::vector<std::filesystem::path> configDirs;  // $XDG_CONFIG_DIRS, else /etc/xdg
  std::filesystem::path dataHome;                 // $XDG_DATA_HOME, else ~/.local/share
  std::vector<std::filesystem::path> dataDirs;  // $XDG_DATA_DIRS, else /usr/local/share:/usr/share
  // $XDG_CURRENT_DESKTOP in lower case ("gnome", "kde"): each has its own
  // <desktop>-mimeapps.list.
  std::vector<std::string> desktops;

  // From the environment, with the defaults of the base directory rules for
  // variables that are unset or empty; relative paths are ignored.
  static XdgDirs FromEnvironment();
  // Every "applications" folder, most important first.
  std::vector<std::filesystem::path> ApplicationDirs() const;
};

// Asks the desktop which application opens a MIME type.
class MimeDefaultQuery {
 public:
  virtual ~MimeDefaultQuery() = default;
  // The desktop file ID of the default application ("org.gnome.Evince.desktop"),
  // empty when none is registered; nullopt when the desktop could not be asked
  // (the tool is missing, failed, or did not answer in time).
  virtual std::optional<std::string> DefaultApplication(const std::string& mimeType) = 0;
};

// How a request to the software installer ended.
enum class InstallOutcome {
  Installed,    // an application for the type is installed now
  Declined,     // the user cancelled it, or it was still going when the menu stopped listening
  Unavailable,  // no software installer answers on this desktop
  Failed,       // the installer answered with an error
};

// The desktop's software installer.
class SoftwareInstaller {
 public:
  virtual ~SoftwareInstaller() = default;
  // Asks for an application that opens `mimeType` and returns at once; `done`
  // is called once, on the caller's thread, with the outcome (possibly before
  // this returns, when the installer cannot be asked at all).
  virtual void InstallForMimeType(const std::string& mimeType,
                                  std::function<void(InstallOutcome)> done) = 0;
};

// Whether the user is told how to install a reader by hand after `outcome`:
// when no installer could do it. A cancel was the user's own choice.
bool NeedsInstallByHand(InstallOutcome outcome);

// The Name= of the installed desktop entry `desktopId`, looked up in the
// applications folders in order; the first folder that has the ID decides.
// nullopt when no folder has it, or that entry is hidden (deleted), not an
// application, or has no name.
std::optional<std::string> ApplicationName(const XdgDirs& dirs, const std::string& desktopId);

// The default application of `mimeType` from the files alone, for when the
// desktop cannot be asked: [Default Applications] of the mimeapps.list files
// in their order, else the associated applications ([Added Associations], then
// the desktop entries' MimeType=, less [Removed Associations]); the first that
// is installed. Empty when none is.
std::string DefaultApplicationFromFiles(const XdgDirs& dirs, const std::string& mimeType);

struct PdfViewer {
  std::string desktopId;
  std::string name;
};

// The viewer that opens PDF files here: the desktop's answer, or the files'
// when it cannot be asked. nullopt when none is registered, or the registered
// one is not installed (opening a guide would fail too).
std::optional<PdfViewer> FindPdfViewer(MimeDefaultQuery& query, const XdgDirs& dirs);

// What the menu uses for the button on this system. Without a query the
// button opens the CD's installer as on Windows.
struct PdfReaderServices {
  MimeDefaultQuery* defaults = nullptr;
  SoftwareInstaller* installer = nullptr;
  // Read at each click; unset: XdgDirs::FromEnvironment.
  std::function<XdgDirs()> dirs;
};

}  // namespace launcher
