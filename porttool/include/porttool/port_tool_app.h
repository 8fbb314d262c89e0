// The port tool's program around its window: the command line, the built-in
// print servers of --simulate, the password question and the pictures of
// --render.
#pragma once

#include <QStringList>

// The usage text and the version, both printed without a display.
QString PortToolUsage();
QString PortToolVersion();

// Answers --help and --version (printed to standard output, 0), or a command
// line it cannot read (usage to standard error, 2); -1 when the program is to
// start its window. Needs no QApplication.
int AnswerWithoutDisplay(int argc, char** argv);

// Runs the port tool as the command line asks (a QApplication exists): the
// window, or the pictures of --render. Returns the exit status.
int RunPortTool(const QStringList& arguments);
