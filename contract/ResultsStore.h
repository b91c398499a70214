// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keys of the results store ("plist.plist" in the data directory), which the engine writes after a scan and
// the front end reads, and where the front end keeps its one-click selection and schedule.

#include <QLatin1String>

namespace contract::store {

// Written by a scan. "Junk Files" is the junk size as text ("1.2 MB"); the others are counts.
inline constexpr QLatin1String junkFilesSize{"Junk Files"};
inline constexpr QLatin1String junkFilesCount{"Junk Files Count"};
inline constexpr QLatin1String internetIssuesCount{"Internet Issues Count"};
inline constexpr QLatin1String systemHistoryCount{"System History Count"};
inline constexpr QLatin1String trashFilesCount{"Trash Files Count"};
inline constexpr QLatin1String applicationJunksCount{"Application Junks Count"};
inline constexpr QLatin1String cachesCount{"Caches Count"};
inline constexpr QLatin1String cookiesCount{"Cookies Count"};
inline constexpr QLatin1String internetHistoryCount{"InternetHistory Count"};
inline constexpr QLatin1String downloadsHistoryCount{"DownloadsHistory Count"};
inline constexpr QLatin1String recAppsCount{"RecApps Count"};
inline constexpr QLatin1String recDocsCount{"RecDocs Count"};
inline constexpr QLatin1String recPlacesCount{"RecPlaces Count"};
inline constexpr QLatin1String recServerListCount{"RecServerList Count"};
inline constexpr QLatin1String browserJunks{"Browser junks"};

// The one-click selection, "YES" or "NO"; a fix-issues run cleans what reads "YES".
inline constexpr QLatin1String junkFilesCheck{"junkFilesCheck"};
inline constexpr QLatin1String internetIssuesCheck{"InternetIssuesCheck"};
inline constexpr QLatin1String systemHistoryCheck{"SystemHistoryCheck"};
inline constexpr QLatin1String trashFilesCheck{"TrashFilesCheck"};
inline constexpr QLatin1String appsJunkCheck{"AppsJunkCheck"};
inline constexpr QLatin1String binaryFilesCheck{"binaryFilesCheck"};
inline constexpr QLatin1String extensionFilesCheck{"extensionFilesCheck"};
inline constexpr QLatin1String yes{"YES"};
inline constexpr QLatin1String no{"NO"};
constexpr QLatin1String yesNo(bool on)
{
    return on ? yes : no;
}

// The front end's own keys.
inline constexpr QLatin1String onOff{"OnOff"};
inline constexpr QLatin1String runAtStartUp{"RunAtStartUp"};
// Decimal days: automatic runs empty only the trash items trashed more than that many days ago ("0": all).
inline constexpr QLatin1String trashOlderThanDays{"TrashOlderThanDays"};
inline constexpr QLatin1String doTAVICancelled{"doTAVICancelled"};
inline constexpr QLatin1String scheduleType{"ScheduleType"}; // also a key of "shedule.plist"
inline constexpr QLatin1String dpValue{"DPValue"};           // also a key of "shedule.plist"
inline constexpr QLatin1String timeDifference{"TimeDifference"};
inline constexpr QLatin1String launchType{"LaunchType"};
inline constexpr QLatin1String fromHelper{"FROM KTSH"}; // key and value: a launch the schedule helper made

} // namespace contract::store
