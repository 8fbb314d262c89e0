// The wireless network page's device work, which skyvale-cli's survey shares:
// the print server scans the air (a site survey) and the list is read back.
// Plain code over the setup state and the device library, run on a worker.
#pragma once

#include <chrono>
#include <stop_token>
#include <vector>

#include <device/survey.h>

#include "setup/setup_state.h"

// Nominal wait after each "9107:" before the list is read back.
inline constexpr std::chrono::milliseconds kSurveyWait{8000};
// A print server that reports no network is asked this many times in all.
inline constexpr int kSurveyPasses = 3;
// Exit code when the print server did not take the survey command.
inline constexpr int kSurveyNotStarted = -1;

// Starts a survey on `selectedDeviceId`, waits kSurveyWait, then reads the
// settings and decodes their survey list into `entries`; while the list is
// empty it surveys and reads again, kSurveyPasses reads in all.
//
// Returns 0 when the survey ended (`entries` may be empty after the last
// pass), kSurveyNotStarted when a "9107:" failed, or ReadDeviceConfig's
// result when a read failed. A read replaces `deviceConfig` only when it
// succeeded: a failed or cut-off read must not leave the selected print
// server's settings as defaults, which later pages would write back to it.
// Ends early (kSurveyNotStarted) when `stop` is requested; `deviceConfig` is
// then left as it was.
int SurveyWorker(SetupState& state, std::vector<SurveyEntry>& entries, std::stop_token stop);
