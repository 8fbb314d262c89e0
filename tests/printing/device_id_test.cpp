// Reading IEEE 1284 device IDs in the print server's form and in CUPS's, and
// what the port tool asks of them.
#include "printing/device_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using printing::DeviceId;
using printing::ParseDeviceId;

struct ParseCase {
  const char* name;
  std::string text;
  std::string manufacturer, model, commandSet, description, printerClass;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseDeviceIdTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDeviceIdTest, ReadsTheFields) {
  const ParseCase& c = GetParam();
  const DeviceId id = ParseDeviceId(c.text);
  EXPECT_EQ(id.manufacturer, c.manufacturer);
  EXPECT_EQ(id.model, c.model);
  EXPECT_EQ(id.commandSet, c.commandSet);
  EXPECT_EQ(id.description, c.description);
  EXPECT_EQ(id.printerClass, c.printerClass);
}

const std::string kLong(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Forms, ParseDeviceIdTest,
    ::testing::Values(
        ParseCase{"PrintServerLines",
                  "MODEL:HP LaserJet 1020\r\nMANUFACTURER:Hewlett-Packard\r\n"
                  "COMMAND SET:PJL,PCL 6\r\nCLASS:PRINTER\r\n",
                  "Hewlett-Packard", "HP LaserJet 1020", "PJL,PCL 6", "", "PRINTER"},
        ParseCase{"CupsShortKeys",
                  "MFG:Brother;MDL:HL-2140;CMD:PJL,HBP;CLS:PRINTER;DES:Brother HL-2140;",
                  "Brother", "HL-2140", "PJL,HBP", "Brother HL-2140", "PRINTER"},
        ParseCase{"KeysInAnyCaseAndBlanksTrimmed",
                  "  mfg : EPSON ;\tMdl:\tStylus C88+  ; command set : ESCPL2 ; ",
                  "EPSON", "Stylus C88+", "ESCPL2", "", ""},
        ParseCase{"LinesWithBareLineFeeds", "MDL:ML-2010\nMFG:Samsung\n", "Samsung", "ML-2010", "",
                  "", ""},
        ParseCase{"ManufacturerFromTheModelsFirstWord", "MODEL:HP LaserJet 1020\r\nCLASS:PRINTER\r\n",
                  "HP", "HP LaserJet 1020", "", "", "PRINTER"},
        ParseCase{"OneWordModelNamesNoMaker", "MDL:LBP2900;", "", "LBP2900", "", "", ""},
        ParseCase{"EmptyPortOfThePrintServer", "MODEL:(null)\r\n", "", "", "", "", ""},
        ParseCase{"UnknownKeysSkipped", "SN:12345;VSTATUS:$CB;MDL:X1 Pro;", "X1", "X1 Pro", "", "",
                  ""},
        ParseCase{"FirstValueOfARepeatedKeyCounts", "MDL:First One;MDL:Second One;", "First",
                  "First One", "", "", ""},
        ParseCase{"ColonInsideAValueKept", "MDL:Model: 5;MFG:Acme;", "Acme", "Model: 5", "", "",
                  ""},
        // ';' ends a field in both forms: what follows it is a field of its
        // own, skipped here for want of a colon.
        ParseCase{"SemicolonEndsAValue", "MDL:Laser;Jet 5;CMD:PCL;", "", "Laser", "PCL", "", ""},
        ParseCase{"Empty", "", "", "", "", "", ""},
        ParseCase{"NoColonAnywhere", "HP LaserJet 1020 is here\r\n", "", "", "", "", ""},
        ParseCase{"OnlySeparators", ";;;\r\n\r\n;:", "", "", "", "", ""},
        ParseCase{"KeyWithoutValue", "MDL:;MFG:   ;CMD:", "", "", "", "", ""},
        ParseCase{"ControlCharactersDropped", std::string("MDL:Laser\x01\x1b[2JJet\x7f;MFG:A\tB;"),
                  "AB", "Laser[2JJet", "", "", ""},
        ParseCase{"VeryLongValueCut", "MDL:" + kLong + ";MFG:Acme;", "Acme", std::string(255, 'x'),
                  "", "", ""},
        ParseCase{"VeryLongJunkWithoutFields", kLong, "", "", "", "", ""}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(DeviceIdTest, LongValueIsCutBetweenCharacters) {
  // 254 ASCII bytes, then "é" (two bytes) that would straddle the 255-byte cut.
  const std::string model = std::string(254, 'a') + "\xc3\xa9" + "tail";
  const DeviceId id = ParseDeviceId("MDL:" + model + ";");
  EXPECT_EQ(id.model, std::string(254, 'a'));
}

TEST(DeviceIdTest, CommandsAreTheTrimmedLanguagesInOrder) {
  DeviceId id;
  id.commandSet = " PJL, PCL 6 ,,PCLXL ,POSTSCRIPT ";
  EXPECT_EQ(id.Commands(), (std::vector<std::string>{"PJL", "PCL 6", "PCLXL", "POSTSCRIPT"}));
  id.commandSet = " , ";
  EXPECT_TRUE(id.Commands().empty());
}

struct SpeaksCase {
  std::string commandSet;
  std::string language;
  bool speaks;
};

void PrintTo(const SpeaksCase& c, std::ostream* out) {
  *out << '"' << c.commandSet << "\" speaks \"" << c.language << '"';
}

class SpeaksTest : public ::testing::TestWithParam<SpeaksCase> {};

TEST_P(SpeaksTest, KnowsTheLanguageFamilies) {
  DeviceId id;
  id.commandSet = GetParam().commandSet;
  EXPECT_EQ(id.Speaks(GetParam().language), GetParam().speaks);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SpeaksTest,
    ::testing::Values(
        // Each member of the PCL family answers to "PCL".
        SpeaksCase{"PCL", "PCL", true}, SpeaksCase{"PJL,PCL5", "PCL", true},
        SpeaksCase{"PCL5E", "pcl", true}, SpeaksCase{"PCL 6", "PCL", true},
        SpeaksCase{"PCL6", "PCL", true}, SpeaksCase{"PCLXL", "PCL", true},
        SpeaksCase{"pcl5c", "PCL", true},
        // Each member of the PostScript family answers to either name.
        SpeaksCase{"POSTSCRIPT", "POSTSCRIPT", true}, SpeaksCase{"PS", "PostScript", true},
        SpeaksCase{"POSTSCRIPT2", "POSTSCRIPT", true}, SpeaksCase{"PostScript3", "PS", true},
        SpeaksCase{"PJL,PS2", "POSTSCRIPT", true}, SpeaksCase{"PostScript Level 3", "PS", true},
        // One member asked for: itself and its synonyms only.
        SpeaksCase{"PCL 6", "PCL6", true}, SpeaksCase{"PCLXL", "PCL 6", true},
        SpeaksCase{"PCL5", "PCL6", false}, SpeaksCase{"PS3", "POSTSCRIPT3", true},
        SpeaksCase{"POSTSCRIPT2", "PS3", false},
        // Look-alikes that are other languages.
        SpeaksCase{"PCLm,PWG", "PCL", false}, SpeaksCase{"BR-SCRIPT3", "POSTSCRIPT", false},
        SpeaksCase{"PSD", "PS", false}, SpeaksCase{"ESCPL2,ESC/P", "PCL", false},
        SpeaksCase{"ESCPL2,ESC/P", "ESCPL2", true},
        // Nothing to go by.
        SpeaksCase{"", "PCL", false}, SpeaksCase{"PCL", "", false},
        SpeaksCase{"PCL", "  ", false}));

struct Ieee1284Case {
  const char* name;
  DeviceId id;
  std::string expected;
};

void PrintTo(const Ieee1284Case& c, std::ostream* out) { *out << c.name; }

class ToIeee1284Test : public ::testing::TestWithParam<Ieee1284Case> {};

TEST_P(ToIeee1284Test, WritesTheFieldsThatAreSet) {
  EXPECT_EQ(GetParam().id.ToIeee1284(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ToIeee1284Test,
    ::testing::Values(
        Ieee1284Case{"AllThree", {"HP", "LaserJet 1020", "PJL, PCL 6", "desc", "PRINTER"},
                     "MFG:HP;MDL:LaserJet 1020;CMD:PJL,PCL 6;"},
        Ieee1284Case{"ModelOnly", {"", "LBP2900", "", "", ""}, "MDL:LBP2900;"},
        Ieee1284Case{"Nothing", {}, ""},
        // A value built by hand cannot break the form open.
        Ieee1284Case{"SeparatorsInValuesDropped", {"A;B", "C:D", "PCL;X", "", ""},
                     "MFG:AB;MDL:CD;CMD:PCLX;"}),
    [](const ::testing::TestParamInfo<Ieee1284Case>& info) { return std::string(info.param.name); });

TEST(DeviceIdTest, CupsFormReadsBackToTheSameId) {
  const DeviceId id =
      ParseDeviceId("MODEL:LaserJet 1020\r\nMANUFACTURER:HP\r\nCOMMAND SET:PJL,PCL 6\r\n");
  const DeviceId again = ParseDeviceId(id.ToIeee1284());
  EXPECT_EQ(again.manufacturer, "HP");
  EXPECT_EQ(again.model, "LaserJet 1020");
  EXPECT_EQ(again.commandSet, "PJL,PCL 6");
  EXPECT_TRUE(again.Speaks("PCL"));
}

TEST(DeviceIdTest, EmptyMeansNoManufacturerModelOrCommands) {
  EXPECT_TRUE(ParseDeviceId("CLS:PRINTER;DES:something;").empty());
  EXPECT_FALSE(ParseDeviceId("CMD:PCL;").empty());
}

}  // namespace
