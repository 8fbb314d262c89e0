#include "printing/driver_choice.h"

#include <strings.h>

#include <algorithm>

namespace printing {
namespace {

bool SameText(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool LessText(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// One spelling per maker: printers say "Hewlett-Packard" where CUPS's
// drivers say "HP".
std::string Maker(const std::string& name) {
  if (SameText(name, "Hewlett-Packard") || SameText(name, "Hewlett Packard")) return "HP";
  return name;
}

// True when the driver is made for the printer's maker, by its own device ID
// or its make. CUPS's list for a device ID also holds drivers that match on
// other grounds (IPP Everywhere is added to every list): those do not count as
// a match to the printer.
bool NamesMaker(const Driver& driver, const std::string& printerMaker) {
  const std::string maker = Maker(printerMaker);
  if (maker.empty()) return false;
  if (SameText(Maker(driver.make), maker)) return true;
  const DeviceId own = ParseDeviceId(driver.deviceId);
  return !own.manufacturer.empty() && SameText(Maker(own.manufacturer), maker);
}

const Driver* Find(const std::vector<Driver>& drivers, const std::string& name) {
  const auto it = std::find_if(drivers.begin(), drivers.end(),
                               [&name](const Driver& d) { return d.name == name; });
  return it == drivers.end() ? nullptr : &*it;
}

}  // namespace

DriverChoice ChooseDriver(const DeviceId& printer, const std::vector<Driver>& matching,
                          const std::vector<Driver>& all, bool speaksIpp) {
  for (const Driver& driver : matching) {
    if (NamesMaker(driver, printer.manufacturer)) return {DriverSource::kDeviceId, driver};
  }
  // A generic driver only when this CUPS has it: a queue made with a driver
  // CUPS does not know would fail at creation instead of letting the user pick.
  if (printer.Speaks("PCL")) {
    if (const Driver* pcl = Find(all, kGenericPclDriver)) return {DriverSource::kCommandSet, *pcl};
  }
  if (printer.Speaks("POSTSCRIPT")) {
    if (const Driver* ps = Find(all, kGenericPostScriptDriver)) {
      return {DriverSource::kCommandSet, *ps};
    }
  }
  if (speaksIpp) {
    if (const Driver* everywhere = Find(all, kEverywhereDriver)) {
      return {DriverSource::kEverywhere, *everywhere};
    }
    // CUPS has offered IPP Everywhere since 2.2 even when its list was not read.
    return {DriverSource::kEverywhere, {kEverywhereDriver, "", "IPP Everywhere", ""}};
  }
  return {};
}

std::vector<std::string> DriverMakes(const std::vector<Driver>& all) {
  std::vector<std::string> makes;
  for (const Driver& driver : all) {
    if (!driver.make.empty()) makes.push_back(driver.make);
  }
  std::stable_sort(makes.begin(), makes.end(), LessText);
  makes.erase(std::unique(makes.begin(), makes.end(), SameText), makes.end());
  return makes;
}

std::vector<Driver> DriversOfMake(const std::vector<Driver>& all, const std::string& make) {
  std::vector<Driver> drivers;
  for (const Driver& driver : all) {
    if (SameText(driver.make, make)) drivers.push_back(driver);
  }
  std::stable_sort(drivers.begin(), drivers.end(), [](const Driver& a, const Driver& b) {
    return LessText(a.makeAndModel, b.makeAndModel);
  });
  return drivers;
}

std::string DescribeChoice(const DriverChoice& choice) {
  const std::string& model =
      choice.driver.makeAndModel.empty() ? choice.driver.name : choice.driver.makeAndModel;
  switch (choice.source) {
    case DriverSource::kDeviceId:
      return "Matched to the printer: " + model;
    case DriverSource::kCommandSet:
      if (choice.driver.name == kGenericPostScriptDriver) {
        return "Generic PostScript driver (the printer speaks PostScript)";
      }
      return "Generic PCL driver (the printer speaks PCL)";
    case DriverSource::kEverywhere:
      return "IPP Everywhere (the print server's port speaks IPP)";
    case DriverSource::kUserPick:
      if (choice.driver.name.empty()) return "No driver matches the printer: pick one from the list";
      return "Picked by you: " + model;
  }
  return model;
}

}  // namespace printing
