// The device table: unique by identifier, sorted by byte value, 384 at most.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "psi/device_table.h"

namespace {

DeviceEntry Entry(const std::string& id, const std::string& local = "10.0.0.1") {
  DeviceEntry e{};
  std::memcpy(e.deviceId, id.data(), std::min<std::size_t>(id.size(), kPsiTextSize));
  std::snprintf(e.localAddress, sizeof e.localAddress, "%s", local.c_str());
  e.transport = TRANSPORT_IP;
  return e;
}

std::string Id(const DeviceEntry& e) { return std::string(e.deviceId, strnlen(e.deviceId, 20)); }

TEST(CompareDeviceIds, OrdersByUnsignedBytesUpToTwentyOrNul) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const Case cases[] = {
      {"GP00FFEE", "GP0A1B2C", -1},
      {"GP0A1B2C", "GP00FFEE", 1},
      {"GP1A2B3C", "GP1A2B3C", 0},
      {"GP1A2B3", "GP1A2B3C", -1},
      {"GP\x80", "GP\x7F", 1},  // unsigned: 0x80 after 0x7F
      {"GP\xFF", "GPA", 1},
      {"GP0123456789ABCDEFGHxxx", "GP0123456789ABCDEFGHyyy", 0},  // only 20 bytes count
      {"GP0123456789ABCDEFGI", "GP0123456789ABCDEFGH", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    const int r = psi::CompareDeviceIds(c.a.c_str(), c.b.c_str());
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

TEST(CompareDeviceIds, StopsAtTheFirstNulOfFixedFields) {
  DeviceEntry a = Entry("GP12");
  DeviceEntry b = Entry("GP12");
  b.deviceId[10] = 'Z';  // after the terminator: not part of the identifier
  EXPECT_EQ(psi::CompareDeviceIds(a.deviceId, b.deviceId), 0);
}

TEST(DeviceTable, MergesUniqueAndSortsByIdentifier) {
  psi::DeviceTable table;
  const std::vector<DeviceEntry> results = {
      Entry("GP0A1B2C", "10.0.0.1"), Entry("GP00FFEE", "10.0.0.1"),
      Entry("GP0A1B2C", "10.0.1.1"), Entry("GPFFFFFF"), Entry("GP000000")};
  table.Merge(results);
  ASSERT_EQ(table.count(), 4);
  std::vector<std::string> ids;
  for (const DeviceEntry& e : table.entries()) ids.push_back(Id(e));
  EXPECT_EQ(ids, (std::vector<std::string>{"GP000000", "GP00FFEE", "GP0A1B2C", "GPFFFFFF"}));
  // The first answer recorded wins.
  EXPECT_STREQ(table.Find("GP0A1B2C")->localAddress, "10.0.0.1");
}

TEST(DeviceTable, ListsIdentifiersEqualInTheirFirstTwentyBytesOnce) {
  psi::DeviceTable table;
  DeviceEntry a = Entry("GP0123456789ABCDEFGH");
  DeviceEntry b = a;
  std::strcpy(b.deviceName, "other");
  table.Merge(std::vector<DeviceEntry>{a, b});
  EXPECT_EQ(table.count(), 1);
  EXPECT_NE(table.Find("GP0123456789ABCDEFGHIJ"), nullptr);
}

TEST(DeviceTable, KeepsAtMost384Entries) {
  std::vector<DeviceEntry> results;
  for (int i = 385; i >= 1; --i) {
    char id[16];
    std::snprintf(id, sizeof id, "GP%06X", i);
    results.push_back(Entry(id));
  }
  psi::DeviceTable table;
  table.Merge(results);
  ASSERT_EQ(table.count(), kPsiMaxDevices);
  // The 385th in list order (GP000001) is the one dropped.
  EXPECT_EQ(table.Find("GP000001"), nullptr);
  EXPECT_EQ(Id(table.entries().front()), "GP000002");
  EXPECT_EQ(Id(table.entries().back()), "GP000181");
  // A later merge adds nothing beyond capacity either.
  table.Merge(std::vector<DeviceEntry>{Entry("GP000000")});
  EXPECT_EQ(table.count(), kPsiMaxDevices);
  EXPECT_EQ(table.Find("GP000000"), nullptr);
}

TEST(DeviceTable, ClearForgetsEverything) {
  psi::DeviceTable table;
  table.Merge(std::vector<DeviceEntry>{Entry("GP111111")});
  table.Clear();
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.Find("GP111111"), nullptr);
}

}  // namespace
