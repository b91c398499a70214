# SPDX-License-Identifier: GPL-3.0-or-later
# The suite's names, written once: each program's bundle name and identifier (the identifier is also the bus
# name the program owns), the D-Bus namespace of the shared objects and the companions' launch-agent labels.
# The bundles are built from these (tavi_bundle) and contract/Identifiers.h is generated from them.
set(TAVI_FRONT_END_NAME "Kalu TAVI")
set(TAVI_FRONT_END_IDENTIFIER "Kalu-Software.KaluTAVI")
set(TAVI_ENGINE_NAME "Kalu Sweep Agent")
set(TAVI_ENGINE_IDENTIFIER "Kalu-Software.KaluSweepAgent")
set(TAVI_SCHEDULE_HELPER_NAME "Kalu TAVI Schedule Helper")
set(TAVI_SCHEDULE_HELPER_IDENTIFIER "Kalu-Software.KaluTAVIScheduleHelper")
set(TAVI_ONLINE_AGENT_NAME "OnlineCommunication")
set(TAVI_ONLINE_AGENT_IDENTIFIER "Kalu-Software.OnlineCommunication")

set(TAVI_DBUS_NAMESPACE "com.KaluTAVI")
string(REPLACE "." "/" TAVI_DBUS_PATH "/${TAVI_DBUS_NAMESPACE}")
set(TAVI_SCHEDULE_HELPER_AGENT "${TAVI_DBUS_NAMESPACE}.kaluTAVISchedulerHelper")
set(TAVI_ONLINE_AGENT_AGENT "${TAVI_DBUS_NAMESPACE}.kaluTAVIOnlineCommunication")
