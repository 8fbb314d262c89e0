#include <gtest/gtest.h>

#include "wizard/wizard_app.h"

namespace {

TEST(WizardOptions, shouldReadSimulateFromTheCommandLineOrTheEnvironment) {
  qunsetenv("SKYVALE_SIMULATE");
  struct Case { QStringList args; const char* env; bool simulate; QString render; };
  const Case cases[] = {
      {{"skyvale"}, nullptr, false, {}},
      {{"skyvale", "2"}, nullptr, false, {}},  // the launcher's parameter
      {{"skyvale", "--simulate"}, nullptr, true, {}},
      {{"skyvale"}, "1", true, {}},
      {{"skyvale"}, "0", false, {}},
      {{"skyvale", "--render-pages", "/tmp/p"}, nullptr, false, "/tmp/p"},
  };
  for (const Case& c : cases) {
    if (c.env) qputenv("SKYVALE_SIMULATE", c.env); else qunsetenv("SKYVALE_SIMULATE");
    WizardOptions options;
    QString error;
    ASSERT_TRUE(ParseWizardOptions(c.args, options, &error)) << error.toStdString();
    EXPECT_EQ(options.simulate, c.simulate) << c.args.join(' ').toStdString();
    EXPECT_EQ(options.renderPagesDir, c.render);
    EXPECT_FALSE(options.instanceName.isEmpty());
  }
  qunsetenv("SKYVALE_SIMULATE");
  WizardOptions options;
  QString error;
  EXPECT_FALSE(ParseWizardOptions({"skyvale", "--bogus"}, options, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(WizardOptions, shouldQuitAfterTheFirstPageWhenAskedOnTheCommandLineOrTheEnvironment) {
  qunsetenv("SKYVALE_QUIT_AFTER_FIRST_PAGE");
  WizardOptions plain, flagged, byEnvironment;
  QString error;
  ASSERT_TRUE(ParseWizardOptions({"skyvale"}, plain, &error));
  EXPECT_FALSE(plain.quitAfterFirstPage);
  ASSERT_TRUE(ParseWizardOptions({"skyvale", "--quit-after-first-page"}, flagged, &error));
  EXPECT_TRUE(flagged.quitAfterFirstPage);
  qputenv("SKYVALE_QUIT_AFTER_FIRST_PAGE", "1");
  ASSERT_TRUE(ParseWizardOptions({"skyvale"}, byEnvironment, &error));
  EXPECT_TRUE(byEnvironment.quitAfterFirstPage);
  qunsetenv("SKYVALE_QUIT_AFTER_FIRST_PAGE");
}

TEST(WizardOptions, shouldReadWhatTheSimulationOffers) {
  WizardOptions options;
  QString error;
  ASSERT_TRUE(ParseWizardOptions({"skyvale", "--simulate"}, options, &error));
  EXPECT_EQ(options.simulation.servers, 3);
  EXPECT_FALSE(options.simulation.fixedAddress);
  ASSERT_TRUE(ParseWizardOptions({"skyvale", "--simulate", "--servers", "1", "--fixed-address"},
                                 options, &error));
  EXPECT_EQ(options.simulation.servers, 1);
  EXPECT_TRUE(options.simulation.fixedAddress);
  ASSERT_TRUE(ParseWizardOptions({"skyvale", "--simulate", "--fault", "link", "--fault", "address-taken"},
                                 options, &error));
  EXPECT_TRUE(options.simulation.linkNeverUp);
  EXPECT_TRUE(options.simulation.addressTaken);
  EXPECT_FALSE(options.simulation.refuseWrites);
  WizardOptions unknown;
  EXPECT_FALSE(ParseWizardOptions({"skyvale", "--simulate", "--fault", "bogus"}, unknown, &error));
  for (const char* bad : {"0", "4", "two"}) {
    WizardOptions refused;
    EXPECT_FALSE(ParseWizardOptions({"skyvale", "--simulate", "--servers", bad}, refused, &error)) << bad;
    EXPECT_EQ(error, "--servers takes 1, 2 or 3");
  }
}

}  // namespace
