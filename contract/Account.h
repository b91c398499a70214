// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The online account the online agent consults: where its address is set, and the two requests it makes.

#include <QLatin1String>

namespace contract::account {

// In $XDG_CONFIG_HOME/Kalu Software (INI); the account's base address is the setting endpointKey.
inline constexpr QLatin1String configFile{"OnlineCommunication.conf"};
inline constexpr QLatin1String endpointKey{"Account/Endpoint"};
// GET <endpoint>/v1/maintenance?uid=&did= -> {"run": bool};
// POST <endpoint>/v1/report {"uid", "did", "ocs", "rid"}.
inline constexpr QLatin1String maintenancePath{"/v1/maintenance"};
inline constexpr QLatin1String reportPath{"/v1/report"};

// Members of the JSON the agent and the account service exchange.
namespace fields {
inline constexpr QLatin1String run{"run"}; // the maintenance answer: a run wanted now
inline constexpr QLatin1String uid{"uid"};
inline constexpr QLatin1String did{"did"};
inline constexpr QLatin1String ocs{"ocs"}; // how the run ended: "2" ended, "3" scan skipped
// The report's identifier: a repeat of a report (a retry, or a report sent again after the agent was
// stopped before it could note it as done) carries the same one, so the service can drop it.
inline constexpr QLatin1String reportId{"rid"};
} // namespace fields
// Replaces /etc/machine-id for the device identifier (tests and sandboxes).
inline constexpr const char *machineIdFileVariable = "KALU_TAVI_MACHINE_ID_FILE";

} // namespace contract::account
