// The IEEE 1284 device ID of a printer, as the print server relays it in the
// answer to its bidirectional probe ("MODEL:...\r\nMANUFACTURER:...\r\n") or
// as CUPS keeps it ("MFG:HP;MDL:LaserJet 1020;CMD:PCL;").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace printing {

struct DeviceId {
  std::string manufacturer;  // MFG, MANUFACTURER
  std::string model;         // MDL, MODEL
  std::string commandSet;    // CMD, COMMAND SET: comma-separated languages
  std::string description;   // DES, DESCRIPTION
  std::string printerClass;  // CLS, CLASS

  bool empty() const { return manufacturer.empty() && model.empty() && commandSet.empty(); }
  // The languages of the command set, trimmed, in order.
  std::vector<std::string> Commands() const;
  // True when the command set names `language` (case-insensitive; "PCL"
  // matches "PCL", "PCL5", "PCL 6", "PCLXL"; "POSTSCRIPT" matches "POSTSCRIPT",
  // "PS", "BR-SCRIPT3"-style PostScript emulations are not guessed).
  bool Speaks(std::string_view language) const;
  // "MFG:<m>;MDL:<model>;CMD:<set>;" (only the fields that are set), the form
  // CUPS matches against its drivers' 1284DeviceID.
  std::string ToIeee1284() const;
};

// Reads fields separated by ';' or line ends, each "KEY:value", keys in
// either the short or the long form, case-insensitive. Unknown keys are
// skipped; a missing manufacturer is taken from the model's first word when
// the model names one ("HP LaserJet 1020" gives "HP").
DeviceId ParseDeviceId(std::string_view text);

}  // namespace printing
