#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the suite and starts Kalu TAVI from the build tree.
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${RUNTIME_PACKAGES[@]}"
configure_and_build -DTAVI_BUILD_TESTS=OFF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kalu TAVI is built, but there is no display to show its window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Start it from a desktop session: \"$BUILD/suite/Kalu TAVI.app/Contents/MacOS/Kalu TAVI\"" >&2
  exit 1
fi

APP="$BUILD/suite/Kalu TAVI.app/Contents/MacOS/Kalu TAVI"
config="${XDG_CONFIG_HOME:-$HOME/.config}"
echo "Starting Kalu TAVI from $BUILD. Like any start, it adds a login item for this build to"
echo "$config/autostart (\"Kalu TAVI.desktop\", Settings -> General -> \"Start Kalu TAVI when I log in\"),"
echo "the online agent's autostart entry and launch-agent file, and its data and settings folders."
echo "Settings -> General -> \"Remove Kalu TAVI's start-up entries\" takes the start-up entries away again;"
echo "the README's \"Removing per-user files\" shows how to remove the rest."
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  # No session bus: the suite's programs talk over one, so bring one up for this run.
  exec dbus-run-session -- "$APP"
fi
exec "$APP"
