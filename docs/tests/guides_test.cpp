// The built guides against the programs they describe: the Manual must name
// every page by its title and quote every message the wizard can show, every
// text of the port tool's window, every command and option of skyvale-cli and
// every option of the wizard and the port tool; both guides must carry the
// pictures their sources name, at a readable size, and both must picture
// every page of the three paths and of the port tool.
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
#include <launcher/pdf_reader.h>
#endif
#ifdef SKYVALE_GUIDES_WITH_PORT_TOOL
#include <printing/cups_client.h>
#include <printing/driver_choice.h>
#include <printing/print_ports.h>
#endif

#include <QByteArray>
#include <QDir>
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
  text.replace(QChar(0x2026), QLatin1String("..."));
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

// Whether the build gave asciidoctor this attribute: the folders of the CD
// menu's and the port tool's pictures, when those programs are built.
bool AttributeGiven(const QString& name) {
  if (name == QLatin1String("menu-pictures"))
    return qEnvironmentVariable("SKYVALE_MENU_PICTURES") == QLatin1String("1");
  if (name == QLatin1String("porttool-pictures"))
    return !qEnvironmentVariable("SKYVALE_PORTTOOL_PICTURES").isEmpty();
  return false;
}

// The pictures a guide's sources name (image:: macros), in order. Those that
// stand inside "ifdef::menu-pictures[]" or "ifdef::porttool-pictures[]" count
// only when that program was built with the guides.
QStringList PicturesNamedIn(const QStringList& files) {
  QStringList names;
  static const QRegularExpression macro(QStringLiteral("^image::([^\\[]+)\\["));
  static const QRegularExpression ifdef(QStringLiteral("^ifdef::([a-z-]+)\\[\\]"));
  for (const QString& file : files) {
    bool skipping = false;
    for (const QString& line : SourceText(file).split(QLatin1Char('\n'))) {
      if (const QRegularExpressionMatch condition = ifdef.match(line); condition.hasMatch())
        skipping = !AttributeGiven(condition.captured(1));
      if (line.startsWith(QLatin1String("endif::"))) skipping = false;
      const QRegularExpressionMatch found = macro.match(line);
      if (!skipping && found.hasMatch()) names << found.captured(1);
    }
  }
  return names;
}

const QStringList kManualSources = {
    QStringLiteral("manual.adoc"), QStringLiteral("manual-messages.adoc"),
    QStringLiteral("manual-porttool.adoc"), QStringLiteral("manual-cli.adoc"),
    QStringLiteral("manual-more.adoc")};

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
       {"The setup wizard", "The wizard's pages", "Messages", "The port tool Tethera",
        "The command-line tool skyvale-cli", "The CD menu tessaly",
        "The test print server qvr4210-sim"}) {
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
      // (The ports between the two parts are this PC's.)
      QStringLiteral("Let these replies in until the Installation Assistant closes? The system "
                     "asks for an administrator's password. Only UDP replies from port 34444 to"),
      QStringLiteral("of this computer's addresses are let in; the rule is not saved, and it is "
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

TEST_F(GuidesTest, manualQuotesTheMessagesOfTheCdMenusPdfReaderButton) {
  // A viewer's name as GNOME's Evince gives it, the example the Manual uses.
  for (const std::string& text :
       {std::string(launcher::kInstallPdfReaderQuestion), std::string(launcher::kInstallPdfReaderByHand),
        launcher::PdfViewerFoundText("Document Viewer")})
    EXPECT_TRUE(Manual().contains(Normalized(QString::fromStdString(text)))) << text;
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
  // The port tool's work from a terminal has a section of its own.
  EXPECT_TRUE(commands.contains(QStringLiteral("add-queue"))) << help.out.toStdString();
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

#ifdef SKYVALE_GUIDES_WITH_PORT_TOOL
// Every text that a tr() call in these C++ sources spells out, its literal
// pieces joined and its escapes read: the port tool keeps its texts in its
// code, not in a table, so they are read from there.
QStringList TranslatedTextsIn(const QString& folder) {
  static const QRegularExpression call(
      QStringLiteral(R"re(\btr\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re"));
  static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
  QStringList texts;
  const QDir dir(folder);
  const QStringList files = dir.entryList({QStringLiteral("*.cpp")}, QDir::Files, QDir::Name);
  EXPECT_FALSE(files.isEmpty()) << "no sources in " << folder.toStdString();
  for (const QString& name : files) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString code = QString::fromUtf8(file.readAll());
    for (auto calls = call.globalMatch(code); calls.hasNext();) {
      QString text;
      for (auto pieces = literal.globalMatch(calls.next().captured(1)); pieces.hasNext();)
        text += pieces.next().captured(1);
      text.replace(QLatin1String("\\n"), QLatin1String("\n"))
          .replace(QLatin1String("\\\""), QLatin1String("\""))
          .replace(QLatin1String("\\\\"), QLatin1String("\\"));
      texts << text;
    }
  }
  return texts;
}

TEST_F(GuidesTest, manualQuotesEveryTextOfThePortToolsWindow) {
  // Page titles and introductions, buttons, column headings, status lines
  // and messages. A placeholder (%1, %n) stands for a name or a number that
  // the Manual gives as an example, so the words around it are looked for;
  // '&' only marks the key of a button.
  const QStringList texts = TranslatedTextsIn(Setting("SKYVALE_PORTTOOL_SOURCE"));
  ASSERT_GE(texts.size(), 30) << "too few texts read from the port tool's sources";
  static const QRegularExpression placeholder(QStringLiteral("%(?:\\d+|n)"));
  static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
  for (QString text : texts) {
    text.remove(QLatin1Char('&'));
    for (const QString& piece : text.split(placeholder)) {
      const QString words = Normalized(piece);
      if (!words.contains(letter)) continue;  // ": ", " (" between placeholders
      EXPECT_TRUE(Manual().contains(words))
          << "\"" << words.toStdString() << "\" of: " << text.toStdString();
    }
  }
}

TEST_F(GuidesTest, manualGivesTheReasonsThePortToolAddsToItsMessages) {
  // What follows "This device URI cannot be used:" and "This name cannot be
  // used for a printer:", from the checks themselves, for the examples the
  // Manual gives (some reasons repeat a part of what was typed).
  std::vector<std::string> reasons;
  for (const char* uri :
       {"192.168.1.120:9100", "ftp://192.168.1.120", "socket://192.168.1.120 9100",
        "socket://192.168.1.120\x01", "socket://drucker-b\xC3\xBCro",
        "socket://admin:secret@192.168.1.120", "socket://:9100", "socket://print_server!",
        "socket://192.168.1.300", "socket://[fe80::1", "socket://[fe80::zz]",
        "socket://[fe80::1]9100", "socket://192.168.1.120:91000", "lpd://192.168.1.120"}) {
    std::string why;
    EXPECT_FALSE(printing::CheckDeviceUri(uri, &why)) << uri;
    reasons.push_back(why);
  }
  for (const std::string& name :
       {std::string("Office Laser"), std::string("Office/Laser"), std::string("Laser@Home"),
        std::string("42"), std::string(128, 'a')}) {
    std::string why;
    EXPECT_FALSE(printing::CheckQueueName(name, &why)) << name;
    reasons.push_back(why);
  }
  // The driver page's suggestion, one per way it is found.
  const printing::Driver hp{"drv:///sample.drv/laserjet.ppd", "HP", "HP LaserJet Series PCL 4/5", ""};
  const printing::Driver pcl{printing::kGenericPclDriver, "Generic", "Generic PCL Laser Printer", ""};
  const printing::Driver ps{printing::kGenericPostScriptDriver, "Generic", "Generic PostScript Printer", ""};
  const printing::Driver everywhere{printing::kEverywhereDriver, "", "IPP Everywhere", ""};
  for (const printing::DriverChoice& choice :
       {printing::DriverChoice{printing::DriverSource::kDeviceId, hp},
        printing::DriverChoice{printing::DriverSource::kCommandSet, pcl},
        printing::DriverChoice{printing::DriverSource::kCommandSet, ps},
        printing::DriverChoice{printing::DriverSource::kEverywhere, everywhere}})
    reasons.push_back(printing::DescribeChoice(choice));
  // The test page's states: followed on the status line, or the end of a
  // page that was not printed.
  using printing::JobState;
  for (JobState state : {JobState::kPending, JobState::kHeld, JobState::kProcessing, JobState::kStopped})
    reasons.push_back("Test page: " + printing::JobStateText(state));
  for (JobState state : {JobState::kAborted, JobState::kCanceled})
    reasons.push_back("The test page was not printed: " + printing::JobStateText(state));

  for (const std::string& reason : reasons) {
    ASSERT_FALSE(reason.empty());
    EXPECT_TRUE(Manual().contains(Normalized(QString::fromStdString(reason)))) << reason;
  }
}

TEST_F(GuidesTest, manualDescribesEveryOptionOfThePortTool) {
  const ProgramRun help = RunProgram(Setting("SKYVALE_PORT_TOOL"), {QStringLiteral("--help")});
  ASSERT_EQ(help.exitCode, 0) << help.out.toStdString();
  const QSet<QString> options = OptionsIn(help.out);
  ASSERT_TRUE(options.contains(QStringLiteral("--render"))) << help.out.toStdString();
  for (const QString& option : options)
    EXPECT_TRUE(Manual().contains(option)) << "Tethera option " << option.toStdString();
}

TEST_F(GuidesTest, bothGuidesPictureEveryPageOfThePortTool) {
  // The pages as the build's Tethera --render took them.
  const QStringList pages = QDir(Setting("SKYVALE_PORTTOOL_PICTURES"))
                                .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  ASSERT_GE(pages.size(), 6) << "the port tool took too few pictures";
  const struct {
    const char* guide;
    QStringList sources;
  } guides[] = {{"Quick Install Guide", {QStringLiteral("qig.adoc")}}, {"Manual", kManualSources}};
  for (const auto& guide : guides) {
    const QStringList named = PicturesNamedIn(guide.sources);
    for (const QString& page : pages)
      EXPECT_TRUE(named.contains(QStringLiteral("{porttool-pictures}/") + page))
          << guide.guide << " has no picture of the port tool's " << page.toStdString();
  }
  EXPECT_TRUE(Qig().contains(QLatin1String("Printing from this PC")));
}
#endif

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
