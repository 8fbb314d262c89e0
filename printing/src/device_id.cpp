#include "printing/device_id.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace printing {
namespace {

// No printer names itself at more than this; anything longer is junk from a
// broken answer, and the values go into windows and CUPS requests.
constexpr std::size_t kMaxValueLength = 255;

// What the print server sends for a field it has no value for.
constexpr std::string_view kNoValue = "(null)";

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

// The value as it is kept: control characters dropped (a value ends up in a
// window and in a CUPS request), cut at kMaxValueLength bytes without
// splitting a UTF-8 sequence.
std::string CleanValue(std::string_view raw) {
  std::string value;
  value.reserve(std::min(raw.size(), kMaxValueLength));
  for (char c : raw) {
    if (!IsControl(c)) value.push_back(c);
  }
  if (value.size() > kMaxValueLength) {
    std::size_t cut = kMaxValueLength;
    // Back off continuation bytes (10xxxxxx) so that the cut falls between
    // characters.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    value.resize(cut);
  }
  value = std::string(Trim(value));
  if (EqualsIgnoringCase(value, kNoValue)) value.clear();
  return value;
}

// The field a key names, or nullptr for a key this reader does not keep.
std::string* FieldOf(DeviceId& id, std::string_view key) {
  struct Key {
    std::string_view shortForm, longForm;
    std::string DeviceId::*field;
  };
  static constexpr std::array<Key, 5> kKeys{{
      {"MFG", "MANUFACTURER", &DeviceId::manufacturer},
      {"MDL", "MODEL", &DeviceId::model},
      {"CMD", "COMMAND SET", &DeviceId::commandSet},
      {"DES", "DESCRIPTION", &DeviceId::description},
      {"CLS", "CLASS", &DeviceId::printerClass},
  }};
  for (const Key& k : kKeys) {
    if (EqualsIgnoringCase(key, k.shortForm) || EqualsIgnoringCase(key, k.longForm)) {
      return &(id.*k.field);
    }
  }
  return nullptr;
}

// A language name brought to one spelling: upper case without blanks, dashes,
// underscores or dots, and the synonyms folded ("PCL XL" and "PCL 6" are one
// language, as are "PS3" and "POSTSCRIPT3").
std::string Canonical(std::string_view language) {
  std::string name;
  for (char c : language) {
    if (IsBlank(c) || c == '-' || c == '_' || c == '.') continue;
    name.push_back(Upper(c));
  }
  if (name == "PCLXL") return "PCL6";
  if (name.size() >= 2 && name.compare(0, 2, "PS") == 0 &&
      std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return "POSTSCRIPT" + name.substr(2);
  }
  if (name.compare(0, 15, "POSTSCRIPTLEVEL") == 0) return "POSTSCRIPT" + name.substr(15);
  return name;
}

// The family a canonical language belongs to: "PCL", "POSTSCRIPT" or itself.
// PCLm is a raster format for driverless printing that shares only the
// letters with PCL: a printer that takes PCLm does not take PCL jobs.
std::string FamilyOf(const std::string& canonical) {
  if (canonical.compare(0, 3, "PCL") == 0 && canonical.compare(0, 4, "PCLM") != 0) return "PCL";
  if (canonical.compare(0, 10, "POSTSCRIPT") == 0) return "POSTSCRIPT";
  return canonical;
}

}  // namespace

std::vector<std::string> DeviceId::Commands() const {
  std::vector<std::string> languages;
  std::string_view rest = commandSet;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = Trim(rest.substr(0, comma));
    if (!item.empty()) languages.emplace_back(item);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return languages;
}

bool DeviceId::Speaks(std::string_view language) const {
  const std::string wanted = Canonical(language);
  if (wanted.empty()) return false;
  // Asking for a family ("PCL", "PostScript") accepts any of its members;
  // asking for one member ("PCL 6") only that member.
  const bool askingFamily = FamilyOf(wanted) == wanted;
  for (const std::string& command : Commands()) {
    const std::string offered = Canonical(command);
    if (offered == wanted) return true;
    if (askingFamily && FamilyOf(offered) == wanted) return true;
  }
  return false;
}

std::string DeviceId::ToIeee1284() const {
  // A ';' ends a field and a ':' starts a value in this form, so neither may
  // stand inside a value; the parser never keeps one, but a DeviceId can be
  // built by hand.
  const auto field = [](std::string& out, std::string_view key, std::string_view value) {
    std::string clean;
    for (char c : value) {
      if (c != ';' && c != ':' && !IsControl(c)) clean.push_back(c);
    }
    const std::string_view trimmed = Trim(clean);
    if (trimmed.empty()) return;
    out.append(key).append(":").append(trimmed).append(";");
  };
  std::string commands;
  for (const std::string& command : Commands()) {
    if (!commands.empty()) commands.push_back(',');
    commands.append(command);
  }
  std::string text;
  field(text, "MFG", manufacturer);
  field(text, "MDL", model);
  field(text, "CMD", commands);
  return text;
}

DeviceId ParseDeviceId(std::string_view text) {
  DeviceId id;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of(";\r\n", start);
    const std::string_view item =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const std::size_t colon = item.find(':');
    if (colon != std::string_view::npos) {
      std::string* field = FieldOf(id, Trim(item.substr(0, colon)));
      // The first value of a key counts: a later repeat cannot replace it.
      if (field != nullptr && field->empty()) *field = CleanValue(item.substr(colon + 1));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (id.manufacturer.empty()) {
    // "HP LaserJet 1020": the maker leads the name when the printer does not
    // give it on its own. A one-word model names no maker.
    const std::size_t blank = id.model.find_first_of(" \t");
    if (blank != std::string::npos) id.manufacturer = id.model.substr(0, blank);
  }
  return id;
}

}  // namespace printing
