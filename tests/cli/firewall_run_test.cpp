#include "cli/firewall_run.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cli {
namespace {

using hostnet::FirewallKind;

const hostnet::ReplyPath kEth0{"eth0", "10.0.0.2"};

// Opens through the hostnet tests' helper (its tools replaced by a log), so
// the opening is a real process and its rule comes out when it should.
class FirewallForRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::filesystem::temp_directory_path() / ("skyvale-cli-fw-" + std::to_string(::getpid()));
    std::filesystem::remove(log_);
    ::setenv("FAKE_FIREWALL_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("FAKE_FIREWALL_LOG");
    std::filesystem::remove(log_);
  }

  FirewallForRun::Tools Tools(FirewallKind kind, bool openWorks = true) {
    FirewallForRun::Tools tools;
    tools.detect = [this, kind] {
      ++detections_;
      return kind;
    };
    tools.replyPaths = [] { return std::vector<hostnet::ReplyPath>{kEth0}; };
    // As the system's range makes them; firewalld cannot name the ports.
    tools.replyPorts = [](FirewallKind k) {
      return k == FirewallKind::Firewalld ? std::nullopt
                                          : std::optional<hostnet::PortRange>({32768, 60999});
    };
    tools.open = [this, openWorks](FirewallKind k, const std::vector<hostnet::ReplyPath>& paths,
                                   std::string& error) -> std::unique_ptr<hostnet::FirewallOpening> {
      ++openings_;
      if (!openWorks) {
        error = "administrator rights were not granted";
        return nullptr;
      }
      hostnet::FirewallOpeningOptions options;
      options.helperPath = FAKE_FIREWALL_HELPER_PATH;
      options.viaPkexec = false;
      return hostnet::FirewallOpening::Open(k, paths, options, error);
    };
    return tools;
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path log_;
  std::ostringstream err_;
  int detections_ = 0;
  int openings_ = 0;
};

TEST_F(FirewallForRunTest, aSilentSearchNamesTheFirewallAndTheFlagThatHelps) {
  FirewallForRun firewall(false, err_, Tools(FirewallKind::Ufw));
  firewall.BeforeSearch();
  EXPECT_EQ(detections_, 0);  // not asked to open: nothing is looked at before the search
  firewall.AfterSilentSearch();
  EXPECT_EQ(err_.str(),
            "skyvale-cli: the firewall on this PC (ufw) drops the print servers' replies: they come "
            "from each print server's own address, which it does not match to the search. Run "
            "again with --open-firewall to let them in (UDP from port 34444 to ports 32768-60999 "
            "of this PC's addresses) until skyvale-cli ends.\n");
  EXPECT_EQ(openings_, 0);
}

TEST_F(FirewallForRunTest, noFirewallNoWord) {
  for (bool openAsked : {false, true}) {
    FirewallForRun firewall(openAsked, err_, Tools(FirewallKind::None));
    firewall.BeforeSearch();
    firewall.AfterSilentSearch();
  }
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(openings_, 0);
}

TEST_F(FirewallForRunTest, openedOnceBeforeTheFirstSearchAndClosedAtTheEnd) {
  {
    FirewallForRun firewall(true, err_, Tools(FirewallKind::Nftables));
    firewall.BeforeSearch();
    firewall.BeforeSearch();  // a command that searches twice opens once
    EXPECT_EQ(openings_, 1);
    EXPECT_EQ(err_.str(),
              "skyvale-cli: nftables lets the print servers' replies in on eth0 until skyvale-cli "
              "ends (runtime only: UDP from port 34444 to ports 32768-60999 of this PC's "
              "addresses). If it stays after the program ends, take it out with:\n"
              "    sudo nft delete rule inet filter input handle 1\n");
    err_.str("");
    firewall.AfterSilentSearch();  // the rule was in: the silence is the network's
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(Log().find("nft delete rule"), std::string::npos);
  }
  EXPECT_NE(Log().find("nft delete rule inet filter input handle 1"), std::string::npos);
}

TEST_F(FirewallForRunTest, aRefusedOpeningIsSaidAndTheSearchGoesOn) {
  FirewallForRun firewall(true, err_, Tools(FirewallKind::Firewalld, false));
  firewall.BeforeSearch();
  EXPECT_EQ(err_.str(),
            "skyvale-cli: could not let the print servers' replies through firewalld: "
            "administrator rights were not granted\n");
  err_.str("");
  firewall.AfterSilentSearch();
  EXPECT_EQ(err_.str(),
            "skyvale-cli: the firewall on this PC (firewalld) drops the print servers' replies: they "
            "come from each print server's own address, which it does not match to the search.\n");
}

}  // namespace
}  // namespace cli
