// A LauncherDialog over recording services, for driving it as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <hostnet/fake_windows_services.h>

#include "launcher/driver_install.h"
#include "launcher/hover_button.h"
#include "launcher/launcher_dialog.h"

class RecordingOpener final : public launcher::DocumentOpener {
 public:
  int Open(const std::string& path) override {
    opened.push_back(path);
    return resultFor ? resultFor(path) : appkit::kStarted;
  }
  std::vector<std::string> opened;
  std::function<int(const std::string&)> resultFor;
};

class NoPause final : public launcher::Pause {
 public:
  bool Wait(std::chrono::milliseconds, std::stop_token stop) override {
    return !stop.stop_requested();
  }
};

class LauncherFixture : public ::testing::Test {
 protected:
  LauncherServices Services() {
    LauncherServices s;
    s.messages = &messages;
    s.programs = &programs;
    s.documents = &documents;
    s.registry = &registry;
    s.files = &files;
    s.commands = &commands;
    s.pause = &pause;
    s.systemDirectory = "C:\\WINDOWS\\SYSTEM";
    s.launcherFolder = "/media/cdrom/";
    s.currentDirectory = "/media/cdrom";
    s.optionsDestination = "/nonexistent-tessaly-test/Skyvale.ini";
    return s;
  }
  void Open(const LauncherServices& services) {
    dialog = std::make_unique<LauncherDialog>(services);
    dialog->show();
  }
  void Click(int id) { QTest::mouseClick(dialog->Button(id), Qt::LeftButton); }

  RecordingMessageService messages;
  appkit::RecordingStarter programs;
  RecordingOpener documents;
  hostnet::FakeRegistry registry;
  hostnet::FakeFileProbe files;
  hostnet::FakeCommandLineRunner commands;
  NoPause pause;
  std::unique_ptr<LauncherDialog> dialog;
};
