#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: run_e2e.sh <Kalu TAVI.app> <artifact folder>
# Starts the suite under xvfb-run and a private session bus on a temporary home and screenshots it.
set -eu
bundle=$1
artifacts=$2
here=$(dirname "$0")

skip() {
    echo "SKIP: $1"
    exit 77
}
command -v xvfb-run >/dev/null 2>&1 || skip "xvfb-run is not installed"
command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session is not installed"
command -v import >/dev/null 2>&1 || skip "ImageMagick's import is not installed"
command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"
[ -x "$bundle/Contents/MacOS/Kalu TAVI" ] || { echo "no front end at $bundle"; exit 1; }

# Each script runs on its own temporary home, under its own virtual display and private session bus.
homes=""
trap 'rm -rf $homes' EXIT
run_on_fresh_home() {
    home=$(mktemp -d)
    homes="$homes $home"
    (
        export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
            XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
        mkdir -p "$XDG_RUNTIME_DIR" "$home/tmp" "$home/var/tmp" "$home/var/crash"
        chmod 700 "$XDG_RUNTIME_DIR"
        # The engine the suite starts looks at stand-ins for the system folders, and at no volume trashes.
        export KALU_SWEEP_TMP="$home/tmp" KALU_SWEEP_VAR_TMP="$home/var/tmp" KALU_SWEEP_VAR_CRASH="$home/var/crash"
        export KALU_SWEEP_MOUNTS=""
        unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
        xvfb-run -a -s "-screen 0 1280x800x24" \
            dbus-run-session -- /usr/bin/python3 "$here/$1" "$bundle" "$artifacts"
    )
}

mkdir -p "$artifacts"
run_on_fresh_home e2e.py
run_on_fresh_home journeys.py
