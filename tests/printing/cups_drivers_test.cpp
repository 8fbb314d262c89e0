// The drivers CUPS offers and the choice made from them, against the drivers
// this machine's CUPS really has (sample.drv: HP LaserJet, generic PCL and
// PostScript).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cups_test_support.h"
#include "printing/driver_choice.h"

namespace printing_test {
namespace {

using printing::CupsClient;
using printing::DeviceId;
using printing::Driver;
using printing::DriverChoice;
using printing::DriverSource;

class CupsDriversTest : public CupsTest {};

bool Has(const std::vector<Driver>& drivers, const std::string& name) {
  return std::any_of(drivers.begin(), drivers.end(),
                     [&](const Driver& d) { return d.name == name; });
}

TEST_F(CupsDriversTest, ListsEveryDriverWithItsMakeAndDeviceId) {
  CupsClient client;
  std::vector<Driver> all;
  ASSERT_TRUE(client.AllDrivers(all).ok());
  ASSERT_TRUE(Has(all, printing::kGenericPclDriver));
  ASSERT_TRUE(Has(all, printing::kGenericPostScriptDriver));
  const auto laserjet = std::find_if(all.begin(), all.end(), [](const Driver& d) {
    return d.name == "drv:///sample.drv/laserjet.ppd";
  });
  ASSERT_NE(laserjet, all.end());
  EXPECT_EQ(laserjet->make, "HP");
  EXPECT_EQ(laserjet->deviceId, "MFG:HP;MDL:HP LaserJet;CMD:PCL;");
  EXPECT_FALSE(laserjet->makeAndModel.empty());

  // An empty device ID asks for the same list.
  std::vector<Driver> same;
  ASSERT_TRUE(client.Drivers(DeviceId{}, same).ok());
  EXPECT_EQ(same.size(), all.size());
}

struct ChoiceCase {
  const char* printer;
  std::string deviceId;
  bool speaksIpp;
  DriverSource source;
  std::string driver;  // the driver's name; for kDeviceId its make
};

TEST_F(CupsDriversTest, ChoosesFromWhatCupsOffers) {
  const ChoiceCase cases[] = {
      // CUPS has no driver for the 1020 itself: the LaserJet family's.
      {"HP LaserJet 1020", "MFG:HP;MDL:LaserJet 1020;CMD:PJL,PCL;", false, DriverSource::kDeviceId,
       "HP"},
      {"HP LaserJet 1020 with IPP", "MFG:HP;MDL:LaserJet 1020;CMD:PJL,PCL;", true,
       DriverSource::kDeviceId, "HP"},
      {"Brother HL-2140", "MFG:Brother;MDL:HL-2140;CMD:PJL,PCL,PCLXL;", false,
       DriverSource::kCommandSet, printing::kGenericPclDriver},
      {"a PostScript printer", "MFG:Acme;MDL:Laser 9;CMD:POSTSCRIPT;", false,
       DriverSource::kCommandSet, printing::kGenericPostScriptDriver},
      {"Canon PIXMA iP4200", "MFG:Canon;MDL:iP4200;CMD:BJL,BJRaster3,BSCCe;", false,
       DriverSource::kUserPick, ""},
      {"Canon PIXMA iP4200 with IPP", "MFG:Canon;MDL:iP4200;CMD:BJL,BJRaster3,BSCCe;", true,
       DriverSource::kEverywhere, printing::kEverywhereDriver},
  };
  CupsClient client;
  std::vector<Driver> all;
  ASSERT_TRUE(client.AllDrivers(all).ok());
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.printer);
    const DeviceId printer = printing::ParseDeviceId(c.deviceId);
    std::vector<Driver> matching;
    ASSERT_TRUE(client.Drivers(printer, matching).ok());
    const DriverChoice choice = printing::ChooseDriver(printer, matching, all, c.speaksIpp);
    EXPECT_EQ(choice.source, c.source) << printing::DescribeChoice(choice);
    if (c.source == DriverSource::kDeviceId) {
      EXPECT_EQ(choice.driver.make, c.driver) << choice.driver.name;
      EXPECT_TRUE(Has(all, choice.driver.name)) << choice.driver.name;
    } else {
      EXPECT_EQ(choice.driver.name, c.driver);
    }
  }
}

TEST_F(CupsDriversTest, MatchesTheModelsFamilyOrNothing) {
  CupsClient client;
  std::vector<Driver> matching;
  ASSERT_TRUE(
      client.Drivers(printing::ParseDeviceId("MFG:HP;MDL:LaserJet 1020;CMD:PJL,PCL;"), matching)
          .ok());
  ASSERT_FALSE(matching.empty());
  EXPECT_EQ(matching.front().name, "drv:///sample.drv/laserjet.ppd");
  // A printer nobody has a driver for gets an empty list, not a failure.
  std::vector<Driver> none;
  ASSERT_TRUE(client.Drivers(printing::ParseDeviceId("MFG:Nobody;MDL:Nothing 1;CMD:XYZ;"), none)
                  .ok());
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace printing_test
