// The programs' string tables: the wizard's texts (message_texts.cpp, shared
// with the terminal programs) through the translator, and the launcher's.
// "\r\n" and "\n" line breaks are part of the texts as the programs show them.
#include "resources/string_table.h"

#include <QCoreApplication>
#include <utility>

#include "resources/message_texts.h"

namespace {

struct Entry {
  int id;
  const char* text;
};

constexpr Entry kLauncherStrings[] = {
    {8, QT_TRANSLATE_NOOP(
            "LauncherStringTable",
            "Select this option to set up a printer on the Print Server or to change wireless "
            "settings.")},
    {9, QT_TRANSLATE_NOOP(
            "LauncherStringTable",
            "Select this option to set up this PC to use a printer on the Print Server.\n")},
    {10, QT_TRANSLATE_NOOP("LauncherStringTable",
                           "Select this option to view the product documentation.")},
    {11,
     QT_TRANSLATE_NOOP("LauncherStringTable",
                       "Select this option to view the Installation Guide for the Print Server.")},
    {12, QT_TRANSLATE_NOOP("LauncherStringTable",
                           "Select this option to view the Reference Guide for the Print Server.")},
    {13, QT_TRANSLATE_NOOP("LauncherStringTable",
                           "Select this option to install Adobe Acrobat on your PC.")},
    {14, " "},
    {15, QT_TRANSLATE_NOOP("LauncherStringTable", "Exit this Installation Assistant program.")},
};

template <std::size_t N>
const char* Find(const Entry (&table)[N], int id) {
  for (const Entry& e : table)
    if (e.id == id) return e.text;
  return nullptr;
}

}  // namespace

QString LoadResourceString(int id) {
  // Through the translator so the wizard can be translated; without one
  // installed the text comes back exactly as it stands.
  const char* text = texts::WizardString(id);
  return text ? QCoreApplication::translate("StringTable", text) : QString();
}

bool HasResourceString(int id) { return texts::WizardString(id) != nullptr; }

QString LoadLauncherString(int id) {
  const char* text = Find(kLauncherStrings, id);
  return text ? QCoreApplication::translate("LauncherStringTable", text) : QString();
}

bool HasLauncherString(int id) { return Find(kLauncherStrings, id) != nullptr; }

QString LauncherDescriptionForControl(int controlId) {
  static constexpr std::pair<int, int> kByControl[] = {
      {1009, 8}, {1018, 9}, {1011, 10}, {1019, 11}, {1006, 12}, {1021, 13}, {2, 15},
  };
  for (const auto& [control, string] : kByControl)
    if (control == controlId) return LoadLauncherString(string);
  return LoadLauncherString(14);
}
