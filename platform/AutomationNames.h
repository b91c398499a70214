#pragma once

// Names that the window, the schedule helper and the online agent share for automatic maintenance. Kept
// in one place so every program spells them alike.
namespace platform::automation {

inline constexpr const char *windowIdentifier = "Kalu-Software.KaluTAVI";
inline constexpr const char *scheduleHelperIdentifier = "Kalu-Software.KaluTAVIScheduleHelper";
inline constexpr const char *onlineAgentIdentifier = "Kalu-Software.OnlineCommunication";

// Files in the data directory.
inline constexpr const char *scheduleFile = "shedule.plist";
inline constexpr const char *scheduledFlag = "autoSchedule.dat";
inline constexpr const char *onlineFlag = "doTaviOnOnline.dat";
inline constexpr const char *masterFile = "infoMaster.plist";
inline constexpr const char *transactionalFile = "infoTransactional.plist";
// Advisory lock beside a shared file: "<file>.lock".
inline constexpr const char *lockSuffix = ".lock";
// The schedule helper's own record of the schedule it saw and the last slot it ran.
inline constexpr const char *helperRecordFile = "scheduleHelperLastRun.plist";

// The schedule helper's mark of a launch it made, in the results store (key and value alike).
inline constexpr const char *helperLaunchMark = "FROM KTSH";

// The online account: $XDG_CONFIG_HOME/Kalu Software/<accountConfigFile>, setting accountEndpointKey.
inline constexpr const char *accountConfigFile = "OnlineCommunication.conf";
inline constexpr const char *accountEndpointKey = "Account/Endpoint";
inline constexpr const char *maintenancePath = "/v1/maintenance";
inline constexpr const char *reportPath = "/v1/report";
// Replaces /etc/machine-id for the device identifier (tests and sandboxes).
inline constexpr const char *machineIdFileVariable = "KALU_TAVI_MACHINE_ID_FILE";

} // namespace platform::automation
