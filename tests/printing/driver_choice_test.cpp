// The driver choice as a rule over the lists CUPS gives, and the two lists
// the user picks from; the same against a real CUPS is in
// cups_drivers_test.cpp.
#include "printing/driver_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using printing::DeviceId;
using printing::Driver;
using printing::DriverChoice;
using printing::DriverSource;

const Driver kLaserJet{"drv:///sample.drv/laserjet.ppd", "HP", "HP LaserJet Series PCL 4/5",
                       "MFG:HP;MDL:HP LaserJet;CMD:PCL;"};
const Driver kDeskJet{"drv:///sample.drv/deskjet.ppd", "HP", "HP DeskJet Series",
                      "MFG:HP;MDL:HP DeskJet;CMD:PCL;"};
// Makes as CUPS files them can differ from the maker in the device ID.
const Driver kColorLaserJet{"lsb/usr/x/hp-clj.ppd", "Hewlett Packard", "HP Color LaserJet PDF",
                            "MFG:Hewlett-Packard;MDL:HP Color LaserJet;CMD:PCL,PDF;"};
const Driver kGenericPcl{printing::kGenericPclDriver, "Generic", "Generic PCL Laser Printer",
                         "CMD:PCL;"};
const Driver kGenericPs{printing::kGenericPostScriptDriver, "Generic",
                        "Generic PostScript Printer", "CMD:PS;"};
const Driver kEverywhere{printing::kEverywhereDriver, "", "IPP Everywhere", "CMD:PwgRaster"};
const Driver kZebra{"drv:///sample.drv/zebra.ppd", "Zebra", "Zebra ZPL Label Printer", ""};

const std::vector<Driver> kAll{kColorLaserJet, kGenericPcl, kGenericPs, kDeskJet,
                               kLaserJet,      kZebra,      kEverywhere};

TEST(ChooseDriverTest, FollowsDeviceIdThenCommandSetThenIppThenTheUser) {
  struct Case {
    const char* what;
    std::string printer;
    std::vector<Driver> matching;
    std::vector<Driver> all;
    bool ipp;
    DriverSource source;
    std::string driver;
  };
  const Case cases[] = {
      {"the best match CUPS gives", "MFG:HP;MDL:LaserJet 1020;CMD:PJL,PCL;",
       {kLaserJet, kDeskJet, kEverywhere}, kAll, false, DriverSource::kDeviceId, kLaserJet.name},
      {"a match whose make is the maker", "MFG:Zebra;MDL:ZPL 2;CMD:ZPL;", {kZebra}, kAll, false,
       DriverSource::kDeviceId, kZebra.name},
      {"Hewlett-Packard is HP", "MFG:Hewlett-Packard;MDL:LaserJet 1020;CMD:PCL;", {kLaserJet},
       kAll, false, DriverSource::kDeviceId, kLaserJet.name},
      {"HP is Hewlett-Packard in a driver's device ID", "MFG:HP;MDL:Color LaserJet;CMD:PCL;",
       {kColorLaserJet}, kAll, false, DriverSource::kDeviceId, kColorLaserJet.name},
      {"matches of other makers do not count", "MFG:Brother;MDL:HL-2140;CMD:PJL,PCL,PCLXL;",
       {kGenericPcl, kLaserJet, kEverywhere}, kAll, false, DriverSource::kCommandSet,
       printing::kGenericPclDriver},
      {"nor without a maker", "MDL:Thing;CMD:PCL;", {kLaserJet}, kAll, false,
       DriverSource::kCommandSet, printing::kGenericPclDriver},
      {"PCL before PostScript", "MFG:Acme;MDL:L1;CMD:POSTSCRIPT,PCL;", {}, kAll, false,
       DriverSource::kCommandSet, printing::kGenericPclDriver},
      {"PostScript", "MFG:Acme;MDL:L1;CMD:PJL,POSTSCRIPT;", {}, kAll, false,
       DriverSource::kCommandSet, printing::kGenericPostScriptDriver},
      {"PostScript only when CUPS offers it", "MFG:Acme;MDL:L1;CMD:POSTSCRIPT;", {},
       {kGenericPcl, kLaserJet}, false, DriverSource::kUserPick, ""},
      {"PCL only when CUPS offers it", "MFG:Acme;MDL:L1;CMD:PCL;", {}, {kGenericPs}, false,
       DriverSource::kUserPick, ""},
      {"IPP Everywhere when the port speaks IPP", "MFG:Canon;MDL:iP4200;CMD:BJL,BJRaster3,BSCCe;",
       {}, kAll, true, DriverSource::kEverywhere, printing::kEverywhereDriver},
      {"the command set comes before IPP", "MFG:Brother;MDL:HL-2140;CMD:PCL;", {}, kAll, true,
       DriverSource::kCommandSet, printing::kGenericPclDriver},
      {"the user picks", "MFG:Canon;MDL:iP4200;CMD:BJL,BJRaster3,BSCCe;", {kEverywhere}, kAll,
       false, DriverSource::kUserPick, ""},
      {"an empty device ID", "", {}, kAll, false, DriverSource::kUserPick, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriverChoice choice =
        printing::ChooseDriver(printing::ParseDeviceId(c.printer), c.matching, c.all, c.ipp);
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(choice.driver.name, c.driver);
  }
}

TEST(ChooseDriverTest, TakesIppEverywhereAsCupsListsItOrByName) {
  const DeviceId canon = printing::ParseDeviceId("MFG:Canon;MDL:iP4200;CMD:BJRaster3;");
  const DriverChoice listed = printing::ChooseDriver(canon, {}, kAll, true);
  EXPECT_EQ(listed.driver.makeAndModel, kEverywhere.makeAndModel);
  // CUPS's list could not be read: the driver is still there by name.
  const DriverChoice unlisted = printing::ChooseDriver(canon, {}, {}, true);
  EXPECT_EQ(unlisted.source, DriverSource::kEverywhere);
  EXPECT_EQ(unlisted.driver.name, printing::kEverywhereDriver);
}

TEST(DriverListsTest, GiveMakesAndEachMakesModelsSorted) {
  EXPECT_EQ(printing::DriverMakes(kAll),
            (std::vector<std::string>{"Generic", "Hewlett Packard", "HP", "Zebra"}));
  EXPECT_TRUE(printing::DriverMakes({}).empty());

  const std::vector<Driver> hp = printing::DriversOfMake(kAll, "hp");
  ASSERT_EQ(hp.size(), 2u);
  EXPECT_EQ(hp[0].name, kDeskJet.name);
  EXPECT_EQ(hp[1].name, kLaserJet.name);
  EXPECT_TRUE(printing::DriversOfMake(kAll, "Nobody").empty());
}

TEST(DescribeChoiceTest, SaysWhereTheDriverComesFrom) {
  const std::pair<DriverChoice, std::string> cases[] = {
      {{DriverSource::kDeviceId, kLaserJet}, "Matched to the printer: HP LaserJet Series PCL 4/5"},
      {{DriverSource::kCommandSet, kGenericPcl}, "Generic PCL driver (the printer speaks PCL)"},
      {{DriverSource::kCommandSet, kGenericPs},
       "Generic PostScript driver (the printer speaks PostScript)"},
      {{DriverSource::kEverywhere, kEverywhere},
       "IPP Everywhere (the print server's port speaks IPP)"},
      {{DriverSource::kUserPick, {}}, "No driver matches the printer: pick one from the list"},
      {{DriverSource::kUserPick, kZebra}, "Picked by you: Zebra ZPL Label Printer"},
  };
  for (const auto& [choice, text] : cases) EXPECT_EQ(printing::DescribeChoice(choice), text);
}

}  // namespace
