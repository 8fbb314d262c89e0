// The save step of the security page and of skyvale-cli: plain code over the
// setup state, the device library and the PC's network, run on a worker. It writes the
// wireless settings, waits for the print server to join the network, renews
// the PC's own leases and then gives the print server a few chances to get an
// address.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "setup/setup_state.h"

namespace hostnet {
class HostNetwork;
}

// The print server never said "connect ready" (the page offers to go on).
inline constexpr int kSaveNoLink = -100;
// The worker was asked to stop (the wizard is closing); nobody reads it.
inline constexpr int kSaveStopped = -1;

// Link wait: questions in all, and the pause after each "not connected".
inline constexpr int kLinkQuestions = 25;
inline constexpr std::chrono::milliseconds kLinkPollPause{2500};
// Address passes: how many, the pause before each, the survey's wait, and the
// wait between the address request and reading the settings back.
inline constexpr int kAddressPasses = 4;
inline constexpr std::chrono::milliseconds kAddressPassPause{1000};
inline constexpr int kAddressSurveyWaitMs = 8000;
inline constexpr std::chrono::milliseconds kAddressWait{7000};

// The steps of the save, in their order; `attempt` counts from 1 (the link
// question or the address pass about to be made, else 1). Applying begins
// once the print server has taken the settings: from then on they are
// stored on it, even when applying them fails.
enum class SaveStep { Writing, Applying, WaitingForLink, RenewingLeases, WaitingForAddress };
using SaveObserver = std::function<void(SaveStep step, int attempt)>;

// Writes state.deviceConfig's wireless settings to state.selectedDeviceId
// (with the apply pause), asks for the link up to kLinkQuestions times,
// renews the PC's leases (`host` may be null: no renewal), clears
// addressPending and runs up to kAddressPasses address passes: pause, site
// survey, address request, wait, settings read into state.deviceConfig. A
// pass that finds an address other than "0.0.0.0" ends the work; one whose
// read shows a DHCP server sets addressPending.
//
// 0 when the settings were written and the link came up (with or without an
// address); kSaveNoLink when the link never came up; otherwise the failing
// command's code. A settings read that fails ends the work with its code and
// leaves state.deviceConfig as it was, instead of the defaults a failed read
// starts from. Every pause ends early on `stop`, which gives kSaveStopped.
// `observer`, when set, is told of each step as it begins (on the worker).
int SaveWorker(SetupState& state, hostnet::HostNetwork* host, std::stop_token stop,
               const SaveObserver& observer = {});
