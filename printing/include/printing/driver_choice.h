// Which driver a new queue gets, chosen as CUPS's own clients choose it: a
// driver that matches the printer's IEEE 1284 device ID, else a generic
// driver for the printer's command set (PCL, PostScript), else IPP Everywhere
// when the port speaks IPP, else the user picks one from the list CUPS offers.
#pragma once

#include <string>
#include <vector>

#include "printing/cups_client.h"
#include "printing/device_id.h"

namespace printing {

enum class DriverSource { kDeviceId, kCommandSet, kEverywhere, kUserPick };

struct DriverChoice {
  DriverSource source = DriverSource::kUserPick;
  Driver driver;  // empty name with kUserPick: the user still has to pick
};

// The generic drivers CUPS ships (sample.drv).
inline constexpr const char* kGenericPclDriver = "drv:///sample.drv/generpcl.ppd";
inline constexpr const char* kGenericPostScriptDriver = "drv:///sample.drv/generic.ppd";
inline constexpr const char* kEverywhereDriver = "everywhere";

// `matching` is what CupsClient::Drivers gave for the device ID, `all` every
// driver CUPS offers (to find the generic ones), `speaksIpp` whether the port
// answered on IPP.
DriverChoice ChooseDriver(const DeviceId& printer, const std::vector<Driver>& matching,
                          const std::vector<Driver>& all, bool speaksIpp);

// The makes of `all`, sorted and unique, and the drivers of one make, by
// model: the two lists the user picks from.
std::vector<std::string> DriverMakes(const std::vector<Driver>& all);
std::vector<Driver> DriversOfMake(const std::vector<Driver>& all, const std::string& make);

// What the port tool says of a choice: "Matched to the printer: HP LaserJet
// Series PCL 6 CUPS", "Generic PCL driver (the printer speaks PCL)", ...
std::string DescribeChoice(const DriverChoice& choice);

}  // namespace printing
