// How a failure of the host is told to the core: its errno, through the
// one table of host_errors.cpp, in both hosts' terms (platform/host/answers.h).
#pragma once

#include "platform/host/answers.h"
#include "platform/host/reasons.h"

// The DOS view of an errno value.
HostError host_error(int err);

// What a service answers for a host call that failed with err
// (dos_state.h's answer_for_host_error).
DosError answer_for_errno(int err, Reason why = Reason::kSystem);
