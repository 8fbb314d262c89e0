// The port tool as a program: what it answers at a terminal without a
// display, and its walk of the defaults from start to printed test page
// against the test print servers on loopback and a private CUPS scheduler.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <qvrsim/qvrsim.h>

#include "private_cupsd.h"

namespace {

using namespace std::chrono_literals;

struct ProgramRun {
  int status = -1;
  QString out, err;
};

ProgramRun Tethera(const QStringList& arguments, const QProcessEnvironment& environment,
            int timeoutMs = 120000) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(TETHERA_PATH), arguments);
  ProgramRun run;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    run.err = QStringLiteral("did not end");
    return run;
  }
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  return env;
}

TEST(PortToolProgram, shouldAnswerHelpAndVersionWithoutADisplay) {
  const ProgramRun help = Tethera({QStringLiteral("--help")}, WithoutDisplay());
  EXPECT_EQ(help.status, 0) << help.err.toStdString();
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: Tethera"))) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains(QStringLiteral("--print-server")));
  const ProgramRun version = Tethera({QStringLiteral("--version")}, WithoutDisplay());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.trimmed(), QStringLiteral("Tethera " SKYVALE_VERSION));
  const ProgramRun wrong = Tethera({QStringLiteral("--colour")}, WithoutDisplay());
  EXPECT_EQ(wrong.status, 2);
  EXPECT_TRUE(wrong.err.contains(QStringLiteral("unknown argument: --colour")));
}

class PortToolWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = printing_test::PrivateCupsd::Missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(prints.isValid());
    ASSERT_TRUE(cupsd.Start()) << cupsd.Why();
    for (qvrsim::DeviceSetup d : qvrsim::DemoDevices()) {
      d.print.rawTcp = d.print.lpd = true;
      d.print.rawPortBase = 29100;
      d.print.lpdPort = 29515;
      ASSERT_TRUE(sim.addDevice(std::move(d)));
    }
    std::string why;
    ASSERT_TRUE(sim.giveDevicesLoopbackAddresses(&why)) << why;
    sim.setPrintFolder(prints.path().toStdString());
    sim.setTimingScale(0.05);
    ASSERT_TRUE(sim.start(&why)) << why;
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CUPS_SERVER"), QString::fromStdString(cupsd.Server()));
    env.insert(QStringLiteral("SKYVALE_PSI_PORT"), QString::number(sim.port()));
    env.insert(QStringLiteral("SKYVALE_PSI_BROADCAST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("SKYVALE_PSI_LOCAL_ADDRESSES"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("SKYVALE_TIMING_SCALE"), QStringLiteral("0.05"));
    env.insert(QStringLiteral("SKYVALE_PRINT_PORTS"), QStringLiteral("socket=29100,lpd=29515"));
  }

  QTemporaryDir prints;
  printing_test::PrivateCupsd cupsd;
  qvrsim::Simulator sim{"127.0.0.1", 0};
  QProcessEnvironment env;
};

TEST_F(PortToolWalk, shouldPrintATestPageOnThePrintServerTheWizardHandsOver) {
  // As the wizard's last page starts it: the single argument "2" and the
  // print server in the environment.
  env.insert(QStringLiteral("SKYVALE_PRINT_SERVER"), QStringLiteral("GP5A6B7C01"));
  const ProgramRun run = Tethera({QStringLiteral("2"), QStringLiteral("--accept-defaults")}, env);
  ASSERT_EQ(run.status, 0) << run.err.toStdString() << cupsd.ErrorLogTail();
  ASSERT_TRUE(sim.waitForPrintedJobs(1, 10s));
  const qvrsim::PrintedJob job = sim.printedJobs().front();
  EXPECT_EQ(job.device, "GP5A6B7C01");
  EXPECT_EQ(job.port, 2);  // its only printer, the Brother, on the generic PCL driver
  EXPECT_FALSE(job.file.empty());
}

TEST_F(PortToolWalk, shouldEndWithFailureAndSayWhyWhenNoPrintServerAnswers) {
  sim.stop();
  const ProgramRun run = Tethera({QStringLiteral("--accept-defaults")}, env, 60000);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(sim.printedJobs().empty());
}

}  // namespace
