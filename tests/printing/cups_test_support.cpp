#include "cups_test_support.h"

#include <cups/cups.h>

#include <iostream>

#include "psi/psi.h"

namespace printing_test {

void CupsTest::SetUp() {
  if (std::string why = PrivateCupsd::Missing(); !why.empty()) GTEST_SKIP() << why;
  // The job polls of FollowJob a tenth as far apart.
  PsiSettings settings = PSIGetSettings();
  settings.timingScale = 0.1;
  PSISetSettings(settings);
  StartWith({});
}

void CupsTest::StartWith(const PrivateCupsd::Options& options) {
  ASSERT_TRUE(cupsd.Start(options)) << cupsd.Why();
  cupsd.UseOnThisThread();
}

void CupsTest::TearDown() {
  if (HasFailure() && cupsd.Running()) {
    std::cout << "--- end of the private cupsd's error_log (" << cupsd.Folder() << ")\n"
              << cupsd.ErrorLogTail(60) << "\n---\n";
  }
  cupsd.Stop();
}

std::map<std::string, std::string> CupsTest::QueueAttributes(const std::string& queue) {
  std::map<std::string, std::string> values;
  http_t* http = httpConnect2("127.0.0.1", cupsd.Port(), nullptr, AF_INET, HTTP_ENCRYPTION_NEVER,
                              1, 5000, nullptr);
  if (!http) return values;
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                   cupsd.Port(), "/printers/%s", queue.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ipp_t* response = cupsDoRequest(http, request, "/");
  if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      if (!ippGetName(a) || ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
      char text[2048];
      ippAttributeString(a, text, sizeof(text));
      values[ippGetName(a)] = text;
    }
  }
  ippDelete(response);
  httpClose(http);
  return values;
}

printing::QueuePlan CupsTest::Plan(const std::string& queue, const std::string& uri,
                                   const std::string& driver) {
  printing::QueuePlan plan;
  plan.queueName = queue;
  plan.deviceUri = uri;
  plan.driver = {printing::DriverSource::kUserPick, {driver, "", "", ""}};
  plan.info = "Test printer on PS-TEST, USB port 1";
  plan.location = "PS-TEST";
  return plan;
}

}  // namespace printing_test
