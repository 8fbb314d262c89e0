// The translation template holds every text the wizard shows, each under the
// context the program looks it up in, so a translator misses none of them.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

namespace {

using Entries = std::set<std::pair<QString, QString>>;  // context, source text

// A source text; the file writes control characters (the messages' carriage
// returns) as <byte value="xd"/>.
QString ReadSource(QXmlStreamReader& xml) {
  QString text;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::Characters:
        text += xml.text();
        break;
      case QXmlStreamReader::StartElement:
        if (xml.name() == QLatin1String("byte")) {
          const QString value = xml.attributes().value(QLatin1String("value")).toString();
          text += QChar(value.mid(1).toUShort(nullptr, 16));
        }
        break;
      case QXmlStreamReader::EndElement:
        if (xml.name() == QLatin1String("source")) return text;
        break;
      default:
        break;
    }
  }
  return text;
}

Entries ReadTemplate() {
  Entries entries;
  QFile file(QStringLiteral(TRANSLATION_TEMPLATE));
  if (!file.open(QIODevice::ReadOnly)) return entries;
  QXmlStreamReader xml(&file);
  QString context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("source")) {
      entries.emplace(context, ReadSource(xml));
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return entries;
}

const Entries& Template() {
  static const Entries entries = ReadTemplate();
  return entries;
}

bool Holds(const char* context, const QString& text) {
  return Template().count({QString::fromLatin1(context), text}) == 1;
}

TEST(TranslationTemplate, holdsEveryTextOfEveryPage) {
  ASSERT_FALSE(Template().empty()) << "no template at " << TRANSLATION_TEMPLATE;
  for (int dialog : WizardPageDialogIds()) {
    const DialogTemplate* t = FindDialogTemplate(dialog);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(Holds("DialogTemplate", QString::fromUtf8(t->caption))) << dialog;
    for (const ControlTemplate& c : t->controls) {
      const QString text = QString::fromUtf8(c.text ? c.text : "");
      if (text.isEmpty() || c.id == 1057) continue;  // 1057: the separator marker, never shown
      EXPECT_TRUE(Holds("DialogTemplate", text)) << dialog << "/" << c.id << ": " << c.text;
    }
  }
}

TEST(TranslationTemplate, holdsEveryMessageOfTheStringTable) {
  for (int id = 100; id < 200; ++id) {
    if (!HasResourceString(id)) continue;
    EXPECT_TRUE(Holds("StringTable", LoadResourceString(id))) << id;
  }
}

TEST(TranslationTemplate, holdsTheCdMenusDescriptions) {
  for (int id = 8; id <= 15; ++id) {
    if (id == 14) continue;  // a single blank, nothing to translate
    EXPECT_TRUE(Holds("LauncherStringTable", LoadLauncherString(id))) << id;
  }
}

TEST(TranslationTemplate, holdsTheTextsPagesSpellOutThemselves) {
  const std::pair<const char*, const char*> texts[] = {
      {"VerificationPage", "Successful"},
      {"VerificationPage", "Failed"},
      {"AddressPage", "Invalidate IP address!"},
      {"AddressPage", "Invalidate subnet mask address!"},
      {"DetectedPrintersPage", "Printer Status"},
      {"CPropertySheetEx2", "&Next >"},
      {"WirelessNetworkPage", "None"},
      {"StringTable", "Wireless USB Print Server"},    // the messages' caption
      {"StringTable", "Wireless USB Printer Server"},  // the sheet's
  };
  for (const auto& [context, text] : texts)
    EXPECT_TRUE(Holds(context, QString::fromUtf8(text))) << context << ": " << text;
}

}  // namespace
