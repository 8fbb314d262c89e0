// The guides' command examples, run: every example shows a command as it is
// typed and what it prints, and here each is typed into a shell and what it
// prints is compared with what the guide shows.
//
// An example is a listing block of the style "console" in any docs/*.adoc:
//
//   [source,console]
//   ----
//   $ skyvale-cli survey GP1A2B3C
//   SSID          Mac Address  ...
//   ----
//
// A line that starts with "$ " is a command (a line ending in " \" goes on
// on the next one); the lines after it, up to the next command or the end
// of the block, are what it prints, standard output and standard error as a
// terminal shows them. A command that ends in " &" starts the test print
// server in the background, and its lines are the first it prints. There is
// exactly one in the guides: the test starts qvr4210-sim as it says (on
// loopback) and runs every other example against it.
//
// An example that cannot print the same here carries the reason in the
// block's "not-run" attribute, [source,console,not-run="why"], and is listed
// but not run.
//
// The guides show the port of the test print server's first line as 40123
// and its demo print servers' own loopback network as 127.83.12.0/24; both
// are chosen afresh each time it starts (a free port, a random network), so
// 40123 in a command becomes the real port, and the real port and network in
// what a command prints become 40123 and 127.83.12. Nothing else is
// normalised, with one consequence: a table with those addresses has columns
// as wide as the random network's text, so in an output where the network
// was replaced, runs of blanks between columns compare as one gap.
//
// Every command runs with the environment the guide's sim example exports:
// SKYVALE_PSI_PORT (the real port), SKYVALE_PSI_BROADCAST and
// SKYVALE_PSI_LOCAL_ADDRESSES (127.0.0.1), and SKYVALE_TIMING_SCALE equal
// to the simulator's --timing-scale. They are set for every example, so that
// skyvale-cli never sends beyond loopback, and a command that names another
// address, opens the firewall or runs a program other than the few below is
// refused instead of run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

const QString kGuidePort = QStringLiteral("40123");
const QString kGuideNetwork = QStringLiteral("127.83.12.");
// How long a command may take before it counts as hung (a safety net, not a
// measure: the slowest example waits a few seconds).
constexpr int kCommandLimitMs = 120000;

struct Command {
  QString text;             // as typed, continuation lines joined
  QStringList expected;     // the lines the guide shows after it
  bool background = false;  // ends in " &"
};

struct Example {
  QString file;
  int line = 0;             // of the block's attribute line
  QString notRunReason;     // empty: it is run
  std::vector<Command> commands;
  QString name() const { return file + QLatin1Char(':') + QString::number(line); }
};

QString DocsFolder() { return qEnvironmentVariable("SKYVALE_DOCS_SOURCE"); }

// The console blocks of one AsciiDoc file.
// gtest names an example by its place in the guide.
void PrintTo(const Example& example, std::ostream* out) { *out << example.name().toStdString(); }

std::vector<Example> ExamplesIn(const QString& file) {
  std::vector<Example> examples;
  QFile f(DocsFolder() + QLatin1Char('/') + file);
  if (!f.open(QIODevice::ReadOnly)) return examples;
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  static const QRegularExpression style(QStringLiteral(R"(^\[source,\s*console\s*(,.*)?\]\s*$)"));
  static const QRegularExpression notRun(QStringLiteral(R"(not-run\s*=\s*"([^"]*)\")"));
  for (int i = 0; i < lines.size(); ++i) {
    const QRegularExpressionMatch header = style.match(lines[i]);
    if (!header.hasMatch() || i + 1 >= lines.size() || lines[i + 1] != QLatin1String("----"))
      continue;
    Example example;
    example.file = file;
    example.line = i + 1;
    const QRegularExpressionMatch reason = notRun.match(header.captured(1));
    if (reason.hasMatch()) example.notRunReason = reason.captured(1).trimmed();
    int j = i + 2;
    for (; j < lines.size() && lines[j] != QLatin1String("----"); ++j) {
      const QString& line = lines[j];
      if (line.startsWith(QLatin1String("$ "))) {
        Command command;
        command.text = line.mid(2);
        while (command.text.endsWith(QLatin1String(" \\")) && j + 1 < lines.size()) {
          command.text.chop(1);
          command.text += lines[++j].trimmed();
        }
        if (command.text.endsWith(QLatin1String(" &"))) {
          command.background = true;
          command.text.chop(2);
        }
        example.commands.push_back(command);
      } else if (!example.commands.empty()) {
        example.commands.back().expected << line;
      } else {
        // Output before any command: a marking mistake, reported by the test.
        example.commands.push_back({QString(), {line}, false});
      }
    }
    examples.push_back(example);
    i = j;
  }
  return examples;
}

// The examples of every guide, read once.
const std::vector<Example>& AllExamples() {
  static const std::vector<Example> all = [] {
    std::vector<Example> found;
    const QStringList files =
        QDir(DocsFolder()).entryList({QStringLiteral("*.adoc")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
      std::vector<Example> examples = ExamplesIn(file);
      found.insert(found.end(), examples.begin(), examples.end());
    }
    return found;
  }();
  return all;
}

// The shell words of a command, for the safety checks (quotes kept; the
// guides' commands have no quoted blanks that matter here).
QStringList Words(const QString& command) {
  return command.split(QRegularExpression(QStringLiteral(R"([\s|;&<>]+)")), Qt::SkipEmptyParts);
}

bool IsLoopback(const QString& address) {
  return QRegularExpression(QStringLiteral(R"(^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$)"))
      .match(address)
      .hasMatch();
}

// Why a command must not be run here; empty when it may.
QString Refusal(const Command& command) {
  static const QStringList programs = {QStringLiteral("skyvale-cli"), QStringLiteral("echo"),
                                       QStringLiteral("printf"), QStringLiteral("export")};
  // The first word of each part of a pipeline or list.
  static const QRegularExpression part(QStringLiteral(R"((?:^|\||;|&&)\s*([^\s|;&]+))"));
  auto it = part.globalMatch(command.text);
  while (it.hasNext()) {
    const QString program = it.next().captured(1);
    if (command.background ? program != QLatin1String("qvr4210-sim") : !programs.contains(program))
      return QStringLiteral("runs %1, which the examples' test does not run").arg(program);
  }
  const QStringList words = Words(command.text);
  for (int i = 0; i < words.size(); ++i) {
    const QString& word = words[i];
    if (word == QLatin1String("--open-firewall"))
      return QStringLiteral("opens this PC's firewall");
    for (const char* option : {"--broadcast", "--local-address", "--bind"}) {
      const QString name = QLatin1String(option);
      QString value;
      if (word == name && i + 1 < words.size()) value = words[i + 1];
      if (word.startsWith(name + QLatin1Char('='))) value = word.mid(name.size() + 1);
      if (word == name && value.isEmpty()) return name + QStringLiteral(" without an address");
      for (const QString& address : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!IsLoopback(address)) return QStringLiteral("sends to %1, not loopback").arg(address);
    }
    if (word.contains(QLatin1String("SKYVALE_PSI_BROADCAST=")) ||
        word.contains(QLatin1String("SKYVALE_PSI_LOCAL_ADDRESSES="))) {
      const QString value = word.section(QLatin1Char('='), 1);
      for (const QString& address : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!IsLoopback(address)) return QStringLiteral("sends to %1, not loopback").arg(address);
    }
  }
  return {};
}

QString Joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

// The guide's lines against the program's, in the manner of diff -u: " " both,
// "-" the guide only, "+" the program only.
QString LineDiff(const QStringList& expected, const QStringList& actual) {
  const int n = static_cast<int>(expected.size());
  const int m = static_cast<int>(actual.size());
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (int i = n - 1; i >= 0; --i)
    for (int j = m - 1; j >= 0; --j)
      common[i][j] = expected[i] == actual[j] ? common[i + 1][j + 1] + 1
                                              : std::max(common[i + 1][j], common[i][j + 1]);
  QString diff = QStringLiteral("--- the guide\n+++ the program\n");
  int i = 0;
  int j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && expected[i] == actual[j]) {
      diff += QStringLiteral(" ") + expected[i++] + QLatin1Char('\n');
      ++j;
    } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
      diff += QStringLiteral("-") + expected[i++] + QLatin1Char('\n');
    } else {
      diff += QStringLiteral("+") + actual[j++] + QLatin1Char('\n');
    }
  }
  return diff;
}

// The test print server of the guide's background example, started when the
// first example needs it and stopped when the tests end.
class GuideSim {
 public:
  static GuideSim& Get() {
    if (!instance_) instance_ = new GuideSim;
    return *instance_;
  }
  static void Stop() {
    delete instance_;
    instance_ = nullptr;
  }

  QString error;           // why it is not running
  QString exampleName;     // the example that starts it
  QStringList banner;      // its first lines, as printed
  QString port;
  QString network;         // "127.X.Y." of its demo print servers
  QString timingScale = QStringLiteral("1");

 private:
  GuideSim() {
    const Command* start = nullptr;
    for (const Example& e : AllExamples())
      for (const Command& c : e.commands)
        if (c.background && e.notRunReason.isEmpty()) {
          if (start) {
            error = QStringLiteral("more than one example starts a program in the background");
            return;
          }
          start = &c;
          exampleName = e.name();
        }
    if (!start) {
      error = QStringLiteral("no example starts qvr4210-sim in the background");
      return;
    }
    if (const QString why = Refusal(*start); !why.isEmpty()) {
      error = QStringLiteral("the example's qvr4210-sim ") + why;
      return;
    }
    QStringList arguments = QProcess::splitCommand(start->text);
    arguments.removeFirst();
    const qsizetype scale = arguments.indexOf(QStringLiteral("--timing-scale"));
    if (scale >= 0 && scale + 1 < arguments.size()) timingScale = arguments[scale + 1];
    process_.setProgram(qEnvironmentVariable("SKYVALE_SIM"));
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted()) {
      error = QStringLiteral("qvr4210-sim does not start: ") + process_.errorString();
      return;
    }
    // As many lines as the guide shows (its first line at least).
    const qsizetype wanted = std::max<qsizetype>(1, start->expected.size());
    QString text;
    while (text.count(QLatin1Char('\n')) < wanted && process_.state() == QProcess::Running) {
      if (!process_.waitForReadyRead(30000)) break;
      text += QString::fromUtf8(process_.readAllStandardOutput());
    }
    banner = text.split(QLatin1Char('\n'));
    while (banner.size() > wanted) banner.removeLast();
    const QRegularExpressionMatch listening =
        QRegularExpression(QStringLiteral(R"(listening on 127\.[\d.]+:(\d+))")).match(text);
    if (!listening.hasMatch()) {
      error = QStringLiteral("qvr4210-sim printed no port: ") + text;
      return;
    }
    port = listening.captured(1);
    const QRegularExpressionMatch own =
        QRegularExpression(QStringLiteral(R"( at (127\.\d+\.\d+\.)\d+ )")).match(text);
    if (own.hasMatch()) network = own.captured(1);
  }
  ~GuideSim() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      process_.waitForFinished(30000);
    }
  }

  static GuideSim* instance_;
  QProcess process_;
};

GuideSim* GuideSim::instance_ = nullptr;

// Stops the test print server after the last test, if one started it.
class Stopper : public ::testing::Environment {
 public:
  void TearDown() override { GuideSim::Stop(); }
};

// What a command printed, in the guide's terms (see the top of this file).
QStringList InGuideTerms(const QString& printed, bool* networkReplaced) {
  GuideSim& sim = GuideSim::Get();
  QString text = printed;
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  if (!sim.port.isEmpty())
    text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(sim.port)), kGuidePort);
  *networkReplaced = false;
  if (!sim.network.isEmpty() && text.contains(sim.network)) {
    text.replace(sim.network, kGuideNetwork);
    *networkReplaced = sim.network != kGuideNetwork;
  }
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList WithOneGap(QStringList lines) {
  static const QRegularExpression gap(QStringLiteral(" {2,}"));
  for (QString& line : lines) line.replace(gap, QStringLiteral("  "));
  return lines;
}

QString RunInShell(const QString& command, const QString& folder) {
  GuideSim& sim = GuideSim::Get();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The built programs first, as an installed suite has them on PATH.
  environment.insert(QStringLiteral("PATH"),
                     QFileInfo(qEnvironmentVariable("SKYVALE_CLI")).absolutePath() +
                         QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
  environment.insert(QStringLiteral("SKYVALE_PSI_PORT"), sim.port);
  environment.insert(QStringLiteral("SKYVALE_PSI_BROADCAST"), QStringLiteral("127.0.0.1"));
  environment.insert(QStringLiteral("SKYVALE_PSI_LOCAL_ADDRESSES"), QStringLiteral("127.0.0.1"));
  environment.insert(QStringLiteral("SKYVALE_TIMING_SCALE"), sim.timingScale);
  environment.insert(QStringLiteral("HOME"), folder);
  QProcess shell;
  shell.setProcessEnvironment(environment);
  shell.setWorkingDirectory(folder);
  shell.setProcessChannelMode(QProcess::MergedChannels);
  QString typed = command;
  typed.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(kGuidePort)), sim.port);
  shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), typed});
  shell.closeWriteChannel();
  if (!shell.waitForFinished(kCommandLimitMs)) {
    shell.kill();
    shell.waitForFinished();
    return QStringLiteral("(no end within %1 s)").arg(kCommandLimitMs / 1000);
  }
  return QString::fromUtf8(shell.readAll());
}

std::string Where(const Example& example, const Command& command) {
  return QStringLiteral("%1, command: %2").arg(example.name(), command.text).toStdString();
}

class GuideExampleTest : public ::testing::TestWithParam<Example> {};

TEST_P(GuideExampleTest, printsWhatTheGuideShows) {
  const Example& example = GetParam();
  ASSERT_FALSE(example.commands.empty()) << example.name().toStdString() << ": no \"$ \" line";
  if (!example.notRunReason.isEmpty()) {
    GTEST_SKIP() << example.name().toStdString() << " is not run: "
                 << example.notRunReason.toStdString();
  }
  GuideSim& sim = GuideSim::Get();
  ASSERT_TRUE(sim.error.isEmpty()) << sim.error.toStdString();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const Command& command : example.commands) {
    ASSERT_FALSE(command.text.isEmpty())
        << example.name().toStdString() << ": lines before the first \"$ \" line";
    bool networkReplaced = false;
    QStringList actual;
    if (command.background) {
      // Started once for all examples; its first lines were kept.
      ASSERT_EQ(example.name(), sim.exampleName) << Where(example, command);
      actual = InGuideTerms(Joined(sim.banner), &networkReplaced);
    } else {
      const QString why = Refusal(command);
      ASSERT_TRUE(why.isEmpty()) << Where(example, command) << ": not run, it " << why.toStdString();
      actual = InGuideTerms(RunInShell(command.text, folder.path()), &networkReplaced);
    }
    QStringList expected = command.expected;
    if (networkReplaced) {
      expected = WithOneGap(expected);
      actual = WithOneGap(actual);
    }
    EXPECT_TRUE(expected == actual) << Where(example, command) << "\n"
                                    << LineDiff(expected, actual).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Guides, GuideExampleTest,
                         ::testing::ValuesIn(AllExamples()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           QString name = info.param.name();
                           name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")),
                                        QStringLiteral("_"));
                           return name.toStdString();
                         });

// The convention holds: the guides have their examples where the test finds
// them, each has a command, and each left out says why.
TEST(GuideExamplesTest, guidesMarkTheirExamplesForThisTest) {
  const std::vector<Example>& examples = AllExamples();
  QStringList files;
  int run = 0;
  for (const Example& example : examples) {
    files << example.file;
    EXPECT_FALSE(example.commands.empty()) << example.name().toStdString();
    if (example.notRunReason.isEmpty()) ++run;
  }
  // The Manual's skyvale-cli chapter and its test print server's chapter.
  EXPECT_TRUE(files.contains(QStringLiteral("manual-cli.adoc")));
  EXPECT_TRUE(files.contains(QStringLiteral("manual-more.adoc")));
  EXPECT_GE(run, 5) << "examples found: " << examples.size();
  // An attribute "not-run" without a reason is read as run, and fails there.
  for (const Example& example : examples) {
    QFile f(DocsFolder() + QLatin1Char('/') + example.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString header =
        QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')).value(example.line - 1);
    if (header.contains(QLatin1String("not-run"))) {
      EXPECT_FALSE(example.notRunReason.isEmpty())
          << example.name().toStdString() << ": not-run=\"the reason\"";
    }
  }
}

[[maybe_unused]] ::testing::Environment* const kStopper =
    ::testing::AddGlobalTestEnvironment(new Stopper);

}  // namespace
