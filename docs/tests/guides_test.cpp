// The built guides against the programs they describe: the Manual must name
// every page by its title and quote every message the wizard can show, every
// command and option of skyvale-cli and every option of the wizard; both
// guides must carry the pictures their sources name, at a readable size, and
// the Quick Install Guide must picture every page of the three paths.
//
// The expected texts come from the programs themselves (string tables, dialog
// templates, --help), so a text changed in a program and not in the guides
// fails here as surely as a section lost from a guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <hostnet/icmp_echo.h>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>
#include <wizard/port_tool.h>
#ifdef SKYVALE_GUIDES_WITH_MENU
#include <launcher/launch_warning.h>
#endif

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace {

QString Setting(const char* name) {
  const QString value = qEnvironmentVariable(name);
  EXPECT_FALSE(value.isEmpty()) << name << " is not set (CTest sets it)";
  return value;
}

struct ProgramRun {
  int exitCode = -1;
  QString out;
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  ProgramRun run;
  if (!process.waitForStarted() || !process.waitForFinished(120000)) return run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput()) +
            QString::fromUtf8(process.readAllStandardError());
  return run;
}

// One line of words: typographic quotes and dashes as the plain ones people
// type, every run of blanks and line breaks as one blank. Line breaks inside
// a message are the box's own, the PDF breaks lines where the page ends.
QString Normalized(QString text) {
  text.replace(QChar(0x2019), QLatin1Char('\'')).replace(QChar(0x2018), QLatin1Char('\''));
  text.replace(QChar(0x201C), QLatin1Char('"')).replace(QChar(0x201D), QLatin1Char('"'));
  text.remove(QChar(0x00AD));
  return text.simplified();
}

// The text of the pages' bodies: the running header and footer (inside the
// A4 page's top 54 and bottom 57.6 points) are cropped away, so that a block
// that runs over a page break still reads as one text.
QString PdfText(const QString& pdf) {
  const ProgramRun run = RunProgram(
      QStringLiteral("pdftotext"),
      {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-x"), QStringLiteral("0"),
       QStringLiteral("-y"), QStringLiteral("50"), QStringLiteral("-W"), QStringLiteral("595"),
       QStringLiteral("-H"), QStringLiteral("734"), pdf, QStringLiteral("-")});
  EXPECT_EQ(run.exitCode, 0) << "pdftotext cannot read " << pdf.toStdString();
  return Normalized(run.out);
}

QString SourceText(const QString& file) {
  QFile f(Setting("SKYVALE_DOCS_SOURCE") + QLatin1Char('/') + file);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
  return QString::fromUtf8(f.readAll());
}

struct PictureUse {
  double xPpi = 0;
  double yPpi = 0;
};

// Every raster picture drawn in the PDF, once per place it is drawn.
std::vector<PictureUse> PicturesIn(const QString& pdf) {
  const ProgramRun run = RunProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
  EXPECT_EQ(run.exitCode, 0) << "pdfimages cannot read " << pdf.toStdString();
  std::vector<PictureUse> uses;
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
  for (const QString& line : run.out.split(QLatin1Char('\n'))) {
    const QStringList f = line.simplified().split(QLatin1Char(' '));
    if (f.size() < 14 || f[2] != QLatin1String("image")) continue;
    uses.push_back({f[12].toDouble(), f[13].toDouble()});
  }
  return uses;
}

// The pictures a guide's sources name (image:: macros), in order. Those of
// the CD menu stand inside "ifdef::menu-pictures[]" and count only when the
// menu was built with the guides.
QStringList PicturesNamedIn(const QStringList& files) {
  QStringList names;
  const bool menuPictures = qEnvironmentVariable("SKYVALE_MENU_PICTURES") == QLatin1String("1");
  static const QRegularExpression macro(QStringLiteral("^image::([^\\[]+)\\["));
  for (const QString& file : files) {
    bool skipping = false;
    for (const QString& line : SourceText(file).split(QLatin1Char('\n'))) {
      if (line.startsWith(QLatin1String("ifdef::menu-pictures[]"))) skipping = !menuPictures;
      if (line.startsWith(QLatin1String("endif::"))) skipping = false;
      const QRegularExpressionMatch found = macro.match(line);
      if (!skipping && found.hasMatch()) names << found.captured(1);
    }
  }
  return names;
}

const QStringList kManualSources = {
    QStringLiteral("manual.adoc"), QStringLiteral("manual-messages.adoc"),
    QStringLiteral("manual-cli.adoc"), QStringLiteral("manual-more.adoc")};

QString PageTitle(int dialogId) {
  const DialogTemplate* dialog = FindDialogTemplate(dialogId);
  if (!dialog) return {};
  for (const ControlTemplate& control : dialog->controls)
    if (control.id == 1005) return Normalized(QString::fromUtf8(control.text));
  return {};
}

// Every option a program's help names, as "--name".
QSet<QString> OptionsIn(const QString& help) {
  QSet<QString> options;
  static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z0-9][a-z0-9-]*"));
  auto it = option.globalMatch(help);
  while (it.hasNext()) options.insert(it.next().captured(0));
  return options;
}

class GuidesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    manual_ = new QString(PdfText(qEnvironmentVariable("SKYVALE_MANUAL")));
    qig_ = new QString(PdfText(qEnvironmentVariable("SKYVALE_QIG")));
  }
  static void TearDownTestSuite() {
    delete manual_;
    delete qig_;
  }
  static const QString& Manual() { return *manual_; }
  static const QString& Qig() { return *qig_; }

  static QString* manual_;
  static QString* qig_;
};

QString* GuidesTest::manual_ = nullptr;
QString* GuidesTest::qig_ = nullptr;

TEST_F(GuidesTest, bothGuidesAreWholePdfFilesWithText) {
  for (const char* name : {"SKYVALE_QIG", "SKYVALE_MANUAL"}) {
    QFile pdf(Setting(name));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << pdf.fileName().toStdString();
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-")) << name;
    EXPECT_TRUE(bytes.right(64).contains("%%EOF")) << name << ": the file ends early";
  }
  EXPECT_TRUE(Qig().contains(QLatin1String("Quick Install Guide")));
  EXPECT_TRUE(Manual().contains(QLatin1String("Skyvale Manual")));
}

TEST_F(GuidesTest, manualHasATableOfContentsThatNamesEveryChapter) {
  const qsizetype contents = Manual().indexOf(QLatin1String("Contents"));
  ASSERT_GE(contents, 0);
  for (const char* chapter :
       {"The setup wizard", "The wizard's pages", "Messages", "The command-line tool skyvale-cli",
        "The CD menu tessaly", "The test print server qvr4210-sim"}) {
    const qsizetype inContents = Manual().indexOf(QLatin1String(chapter), contents);
    ASSERT_GE(inContents, 0) << chapter;
    EXPECT_GE(Manual().indexOf(QLatin1String(chapter), inContents + 1), 0)
        << chapter << " is listed but has no chapter";
  }
}

TEST_F(GuidesTest, manualNamesEveryPageOfTheWizardByItsTitle) {
  for (int dialogId : WizardPageDialogIds()) {
    const QString title = PageTitle(dialogId);
    ASSERT_FALSE(title.isEmpty()) << "page " << dialogId << " has no title";
    EXPECT_TRUE(Manual().contains(title)) << "page " << dialogId << ": " << title.toStdString();
  }
}

TEST_F(GuidesTest, manualQuotesEveryTextOfTheWizardsStringTable) {
  int quoted = 0;
  for (int id = 100; id < 200; ++id) {
    if (!HasResourceString(id)) continue;
    const QString text = Normalized(LoadResourceString(id));
    EXPECT_TRUE(Manual().contains(text)) << "string " << id << ": " << text.toStdString();
    ++quoted;
  }
  EXPECT_GT(quoted, 0) << "the string table gave no text";
}

TEST_F(GuidesTest, manualQuotesTheMessagesThePagesSpellOutThemselves) {
  const QString texts[] = {
      QStringLiteral("The required key length is 10 characters !"),
      QStringLiteral("The required key length is 26 characters !"),
      QStringLiteral("Invalidate IP address!"),
      QStringLiteral("Invalidate subnet mask address!"),
      QStringLiteral("The passphrase can only use the characters of the Western European "
                     "(Windows-1252) character set, from which WEP keys are made."),
      QStringLiteral("The 128-bit key cannot be generated on this computer: its cryptography "
                     "library refuses MD5. Type the key instead."),
      QString::fromUtf8(hostnet::kIcmpOpenFailureText),
      // The detection page's firewall question and its answers, around the
      // firewall's name.
      QStringLiteral("is on. It drops the Print Servers' replies: they come from each Print "
                     "Server's own address, which the firewall does not match to the search."),
      QStringLiteral("Let these replies in until the Installation Assistant closes? The system "
                     "asks for an administrator's password. Only UDP replies from port 34444 to "
                     "this computer's addresses are let in; the rule is not saved, and it is "
                     "taken out when the Installation Assistant closes."),
      QStringLiteral("now lets the Print Servers' replies in until the Installation Assistant "
                     "closes. The search starts again."),
      QStringLiteral("could not be opened:"),
  };
  for (const QString& text : texts)
    EXPECT_TRUE(Manual().contains(Normalized(text))) << text.toStdString();
}

TEST_F(GuidesTest, manualListsEveryMessageOfThePortToolStart) {
  int listed = 0;
  for (int result = 0; result <= 64; ++result) {
    const QString text = Normalized(QString::fromStdString(porttool::LaunchMessage(result)));
    if (text.isEmpty()) continue;
    EXPECT_TRUE(Manual().contains(text)) << "result " << result << ": " << text.toStdString();
    ++listed;
  }
  EXPECT_GT(listed, 0);
}

TEST_F(GuidesTest, manualGivesTheCdMenusDescriptionOfEachButton) {
  for (int id = 0; id < 100; ++id) {
    const QString text = Normalized(LoadLauncherString(id));
    if (text.isEmpty()) continue;  // string 14 is a single blank
    EXPECT_TRUE(Manual().contains(text)) << "launcher string " << id << ": " << text.toStdString();
  }
}

#ifdef SKYVALE_GUIDES_WITH_MENU
TEST_F(GuidesTest, manualListsEveryWarningOfTheCdMenu) {
  int listed = 0;
  for (int result = 0; result <= 64; ++result) {
    const QString text = Normalized(QString::fromStdString(launcher::LaunchWarningText(result)));
    if (text.isEmpty()) continue;
    EXPECT_TRUE(Manual().contains(text)) << "result " << result << ": " << text.toStdString();
    ++listed;
  }
  EXPECT_GT(listed, 0);
}
#endif

TEST_F(GuidesTest, manualDescribesEveryCommandAndOptionOfSkyvaleCli) {
  const QString cli = Setting("SKYVALE_CLI");
  const ProgramRun help = RunProgram(cli, {QStringLiteral("--help")});
  ASSERT_EQ(help.exitCode, 0) << help.out.toStdString();
  // The commands are the lines under "Subcommands:" up to the next blank line.
  QStringList commands;
  bool inCommands = false;
  for (const QString& line : help.out.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("Subcommands:"))) {
      inCommands = true;
      continue;
    }
    if (!inCommands) continue;
    if (line.trimmed().isEmpty()) break;
    commands << line.simplified().section(QLatin1Char(' '), 0, 0);
  }
  ASSERT_FALSE(commands.isEmpty()) << "no commands in skyvale-cli --help";
  QSet<QString> options = OptionsIn(help.out);
  for (const QString& command : commands) {
    EXPECT_TRUE(Manual().contains(QStringLiteral("skyvale-cli ") + command))
        << "no section for skyvale-cli " << command.toStdString();
    const ProgramRun commandHelp = RunProgram(cli, {command, QStringLiteral("--help")});
    EXPECT_EQ(commandHelp.exitCode, 0) << command.toStdString();
    options.unite(OptionsIn(commandHelp.out));
  }
  for (const QString& option : options)
    EXPECT_TRUE(Manual().contains(option)) << "skyvale-cli option " << option.toStdString();
}

TEST_F(GuidesTest, manualDescribesEveryOptionOfTheWizard) {
  const ProgramRun help = RunProgram(Setting("SKYVALE_WIZARD"), {QStringLiteral("--help")});
  const QSet<QString> options = OptionsIn(help.out);
  ASSERT_TRUE(options.contains(QStringLiteral("--simulate"))) << help.out.toStdString();
  for (const QString& option : options)
    EXPECT_TRUE(Manual().contains(option)) << "skyvale option " << option.toStdString();
}

TEST_F(GuidesTest, quickInstallGuidePicturesEveryPageOfTheThreePaths) {
  const QStringList pictures = PicturesNamedIn({QStringLiteral("qig.adoc")});
  for (int dialogId : WizardPageDialogIds()) {
    const QString marker = QStringLiteral("-%1-").arg(dialogId);
    const bool pictured = std::any_of(pictures.begin(), pictures.end(),
                                      [&](const QString& p) { return p.contains(marker); });
    EXPECT_TRUE(pictured) << "no picture of page " << dialogId << " in the Quick Install Guide";
  }
  for (const char* path :
       {"First-time setup", "Adding a printer", "Changing the wireless settings"})
    EXPECT_TRUE(Qig().contains(QLatin1String(path))) << path;
}

// Each picture the sources name is drawn in the PDF, and none is shrunk
// to a thumbnail: a 735-pixel page picture drawn at more than 200 pixels per
// inch would be less than 3.7 inches wide.
void ExpectPicturesDrawnReadably(const QString& pdf, const QStringList& sources) {
  const QStringList named = PicturesNamedIn(sources);
  const std::vector<PictureUse> drawn = PicturesIn(pdf);
  ASSERT_FALSE(named.isEmpty());
  EXPECT_EQ(drawn.size(), std::size_t(named.size()))
      << pdf.toStdString() << ": the sources name " << named.size() << " pictures";
  for (const PictureUse& use : drawn) {
    EXPECT_LE(use.xPpi, 200.0) << pdf.toStdString();
    EXPECT_LE(use.yPpi, 200.0) << pdf.toStdString();
  }
}

TEST_F(GuidesTest, quickInstallGuideDrawsEachOfItsPicturesReadably) {
  ExpectPicturesDrawnReadably(Setting("SKYVALE_QIG"), {QStringLiteral("qig.adoc")});
}

TEST_F(GuidesTest, manualDrawsEachOfItsPicturesReadably) {
  ExpectPicturesDrawnReadably(Setting("SKYVALE_MANUAL"), kManualSources);
}

}  // namespace
