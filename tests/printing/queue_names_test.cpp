// The names, descriptions and URIs a new queue gets, and the words for a
// job's state: plain functions, no CUPS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/cups_client.h"
#include "printing/queue_setup.h"

namespace {

using printing::PrintProtocol;
using printing::ProbeAnswer;

TEST(CheckQueueNameTest, AcceptsWhatCupsTakesAndSaysWhyNot) {
  struct Case {
    std::string name;
    bool valid;
    std::string why;
  };
  const Case cases[] = {
      {"PS-1A2B3C-port1", true, ""},
      {"Büro", true, ""},
      {"Printer2", true, ""},
      {std::string(127, 'a'), true, ""},
      {"", false, "the name is empty"},
      {std::string(128, 'a'), false, "the name is longer than 127 bytes"},
      {"a b", false, "the name contains a blank or a control character"},
      {"a\tb", false, "the name contains a blank or a control character"},
      {"a\x7f", false, "the name contains a blank or a control character"},
      {"a/b", false, "the name contains one of / # \\ ? ' \" @"},
      {"a#b", false, "the name contains one of / # \\ ? ' \" @"},
      {"a\\b", false, "the name contains one of / # \\ ? ' \" @"},
      {"a?b", false, "the name contains one of / # \\ ? ' \" @"},
      {"a'b", false, "the name contains one of / # \\ ? ' \" @"},
      {"a\"b", false, "the name contains one of / # \\ ? ' \" @"},
      {"a@b", false, "the name contains one of / # \\ ? ' \" @"},
      {"12345", false, "the name is only digits"},
      {"B\xfcro", false, "the name is not valid UTF-8 text"},  // Latin-1
      {"\xc0\xaf", false, "the name is not valid UTF-8 text"},  // an overlong '/'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why = "unchanged";
    EXPECT_EQ(printing::CheckQueueName(c.name, &why), c.valid);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(printing::CheckQueueName(c.name, nullptr), c.valid);
  }
}

TEST(DefaultQueueNameTest, MakesANameCupsTakes) {
  struct Case {
    std::string server;
    int port;
    std::string name;
  };
  const Case cases[] = {
      {"PS-1A2B3C", 1, "PS-1A2B3C-port1"},
      {"PS-1A2B3C", 2, "PS-1A2B3C-port2"},
      {"", 1, "Printer-port1"},
      {"Print Server #2", 1, "Print-Server--2-port1"},
      {"a/b\\c?d'e\"f@g", 2, "a-b-c-d-e-f-g-port2"},
      {"Büro", 1, "Büro-port1"},
      {"B\xfcro", 1, "B-ro-port1"},
      {"1234", 1, "1234-port1"},
      {std::string(200, 'x'), 1, std::string(121, 'x') + "-port1"},
      // Cut between characters, not inside one.
      {std::string(120, 'x') + "éé", 1, std::string(120, 'x') + "-port1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    const std::string name = printing::DefaultQueueName(c.server, c.port);
    EXPECT_EQ(name, c.name);
    std::string why;
    EXPECT_TRUE(printing::CheckQueueName(name, &why)) << why;
  }
}

TEST(QueueInfoTest, NamesThePrinterTheServerAndThePort) {
  struct Case {
    std::string model;
    std::string deviceId;
    std::string server;
    int port;
    std::string info;
  };
  const Case cases[] = {
      {"HP LaserJet 1020", "", "PS-1A2B3C", 1, "HP LaserJet 1020 on PS-1A2B3C, USB port 1"},
      {"", "MFG:HP;MDL:LaserJet 1020;", "PS-1A2B3C", 2, "HP LaserJet 1020 on PS-1A2B3C, USB port 2"},
      {"", "MFG:HP;MDL:HP LaserJet 1020;", "PS-1A2B3C", 1,
       "HP LaserJet 1020 on PS-1A2B3C, USB port 1"},
      {"", "MFG:Brother;", "PS-1A2B3C", 1, "Brother on PS-1A2B3C, USB port 1"},
      {"", "", "PS-1A2B3C", 1, "Printer on PS-1A2B3C, USB port 1"},
      {"Canon iP4200", "", "", 2, "Canon iP4200 on the print server, USB port 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    printing::PrinterOnPort printer;
    printer.usbPort = c.port;
    printer.model = c.model;
    printer.deviceId.manufacturer = printing::ParseDeviceId(c.deviceId).manufacturer;
    printer.deviceId.model = printing::ParseDeviceId(c.deviceId).model;
    EXPECT_EQ(printing::QueueInfo(printer, c.server), c.info);
  }
}

TEST(PreferredUriTest, TakesAppSocketThenLpdThenIpp) {
  const ProbeAnswer ipp{PrintProtocol::kIpp, "ipp://10.0.0.5/ipp/port1", true, ""};
  const ProbeAnswer socket{PrintProtocol::kAppSocket, "socket://10.0.0.5", true, ""};
  const ProbeAnswer lpd{PrintProtocol::kLpd, "lpd://10.0.0.5/lp1", true, ""};
  const auto silent = [](ProbeAnswer a) {
    a.answered = false;
    a.detail = "connection refused";
    return a;
  };
  struct Case {
    std::vector<ProbeAnswer> answers;
    std::string uri;
    bool ipp;
  };
  const Case cases[] = {
      {{ipp, socket, lpd}, "socket://10.0.0.5", true},
      {{ipp, silent(socket), lpd}, "lpd://10.0.0.5/lp1", true},
      {{ipp, silent(socket), silent(lpd)}, "ipp://10.0.0.5/ipp/port1", true},
      {{silent(ipp), socket, silent(lpd)}, "socket://10.0.0.5", false},
      {{silent(ipp), silent(socket), silent(lpd)}, "", false},
      {{}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(printing::PreferredUri(c.answers), c.uri);
    EXPECT_EQ(printing::AnsweredIpp(c.answers), c.ipp);
  }
}

TEST(JobStateTextTest, NamesEveryState) {
  using printing::JobState;
  const std::pair<JobState, const char*> cases[] = {
      {JobState::kPending, "pending"},     {JobState::kHeld, "held"},
      {JobState::kProcessing, "processing"}, {JobState::kStopped, "stopped"},
      {JobState::kCanceled, "canceled"},   {JobState::kAborted, "aborted"},
      {JobState::kCompleted, "completed"},
  };
  for (const auto& [state, text] : cases) {
    EXPECT_EQ(printing::JobStateText(state), text);
    printing::JobStatus status;
    status.state = state;
    EXPECT_EQ(status.finished(), state == JobState::kCanceled || state == JobState::kAborted ||
                                     state == JobState::kCompleted);
  }
}

}  // namespace
