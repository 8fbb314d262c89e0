// The real desktop behind the Acrobat button's interfaces (pdf_reader.h):
// xdg-mime for the default PDF viewer, and PackageKit's session interface on
// D-Bus for the software installer (GNOME Software, KDE Discover and others
// provide it). Making either one starts or connects nothing: that happens on
// the click.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QString>

#include "launcher/pdf_reader.h"

class QObject;

namespace launcher {

// How long xdg-mime is given to answer; one that takes longer is stopped and
// the mimeapps.list files are read instead.
inline constexpr std::chrono::milliseconds kMimeQueryWait{3000};
// How long the menu listens for the software installer's answer. Installing
// may take minutes; past this the installer goes on without the menu.
inline constexpr std::chrono::milliseconds kInstallerAnswerWait{30 * 60 * 1000};

// Runs `xdg-mime query default <type>` with an argument vector (no shell).
class XdgMimeQuery final : public MimeDefaultQuery {
 public:
  explicit XdgMimeQuery(double timingScale = 1.0, std::string program = "xdg-mime")
      : scale_(timingScale), program_(std::move(program)) {}
  std::optional<std::string> DefaultApplication(const std::string& mimeType) override;

 private:
  double scale_;
  std::string program_;
};

// PackageKit's session service.
inline constexpr char kPackageKitService[] = "org.freedesktop.PackageKit";
inline constexpr char kPackageKitPath[] = "/org/freedesktop/PackageKit";
inline constexpr char kPackageKitModify2[] = "org.freedesktop.PackageKit.Modify2";
inline constexpr char kPackageKitModify[] = "org.freedesktop.PackageKit.Modify";
// The installer shows its progress but no "finished" window: the menu is
// still there to go on from.
inline constexpr char kInstallInteraction[] = "hide-finished";

// Asks for the install with Modify2.InstallMimeTypes(as, s, a{sv}); an
// installer that knows only the older interface gets
// Modify.InstallMimeTypes(u, as, s) with no window ID. The call is
// asynchronous, so the menu keeps drawing while the installer's window is up.
class PackageKitInstaller final : public SoftwareInstaller {
 public:
  // `busAddress`: the session bus when empty; tests give a bus of their own.
  explicit PackageKitInstaller(double timingScale = 1.0, QString busAddress = {});
  ~PackageKitInstaller() override;
  PackageKitInstaller(const PackageKitInstaller&) = delete;
  PackageKitInstaller& operator=(const PackageKitInstaller&) = delete;

  void InstallForMimeType(const std::string& mimeType,
                          std::function<void(InstallOutcome)> done) override;

 private:
  void Call(bool modify2, const QString& mimeType, std::function<void(InstallOutcome)> done);

  double scale_;
  QString busAddress_;
  QString connectionName_;  // of a bus given by address, once connected
  // Owns the pending calls: a call still waiting when the installer goes
  // away reports nothing.
  std::unique_ptr<QObject> calls_;
};

// The outcome an error reply of the installer stands for, by its D-Bus name.
InstallOutcome InstallOutcomeOfError(const QString& errorName);

}  // namespace launcher
