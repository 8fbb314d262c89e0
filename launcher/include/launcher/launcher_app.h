// LauncherApp: the CD menu program's application object. One menu runs at a
// time: a second start brings the running one to the front (restored if
// minimised) and ends. The command line's first character "1" selects the
// installed layout of the files.
#pragma once

#include <string>

#include <QApplication>
#include <QString>
#include <QStringList>
#include <memory>

class LauncherDialog;

// The menu's mutex name and the socket of the running menu.
inline constexpr const char* kLauncherMutexName = "{CD008}";

struct LauncherOptions {
  bool installedMode = false;
  // Write pictures of the menu into this folder and end (--render).
  QString renderDir;
  // What --help or --version print; the program ends after printing it.
  QString answer;
};

// Reads the command line: an optional first argument ("1" for the installed
// layout) and --render DIR. Needs no QApplication, so that --help and
// --version (options.answer) work without a display.
bool ParseLauncherOptions(const QStringList& arguments, LauncherOptions& options, QString* error);

// Where the wizard reads its options file here: Skyvale.ini in its settings
// folder (~/.config/Orvane).
QString WizardOptionsFilePath();

// The installed menu ("tessaly 1") works in its installed layout's folder,
// whatever folder it was started from (a file manager, another shell folder),
// as the menu entry starts it there: its buttons' relative paths and the
// options file are found there, and the wizard it starts finds it too. Stays
// in the current folder when the layout is not found beside the program.
// Returns the folder now current.
QString EnterInstalledLayout(const std::string& launcherFolder);

// Pictures of the menu: as it opens, with the pointer on Skyvale, with the
// documents folded out and the pointer on the manual, its icon and hover
// cursor, the warning for a missing file and the PDF reader button's messages.
// Returns the files written; `error` says what failed.
QStringList RenderLauncher(const QString& dir, QString* error);

class LauncherApp : public QApplication {
  Q_OBJECT
 public:
  LauncherApp(int& argc, char** argv);
  ~LauncherApp() override;

  // The start-up step; returns the program's exit code once the menu closed
  // (or at once for a second start).
  int InitInstance(const LauncherOptions& options);
};
