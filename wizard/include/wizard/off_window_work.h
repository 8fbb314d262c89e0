// Device work that a page waits for before it can answer Next or Retry (the
// printer queries, the address page's Retry, the adapter read before the DHCP
// question). The work runs on a thread of its own while the window thread
// waits in a local event loop, so the window keeps painting, keeps answering
// a second wizard and can be closed; the page shows the wait cursor and keeps
// its buttons disabled meanwhile, as it would while blocked.
#pragma once

#include <functional>
#include <stop_token>

class CPropertySheetEx2;

// Runs `work` and returns its result once it has ended. When the sheet starts
// closing meanwhile, the work is asked to stop (a device exchange in progress
// ends at once as a failure) and its result is returned all the same; the
// caller checks the sheet before acting on it.
int RunOffWindowThread(CPropertySheetEx2* sheet, std::function<int(std::stop_token)> work);
