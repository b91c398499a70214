# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by the scripts here and .ci/run: installs what is missing (Debian packages), configures and builds.
set -euo pipefail

TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TAVI_BUILD_DIR:-$TOP/build}"

# qt6-svg-dev is the package behind the virtual libqt6svg6-dev; python3 makes the help page and the
# pseudo-translation; qt6-tools-dev (LinguistTools for CMake) and qt6-l10n-tools (lupdate, lrelease) make
# the translations. The lists are read by the scripts that source this one.
# shellcheck disable=SC2034
RUNTIME_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
  qt6-svg-dev qt6-tools-dev qt6-l10n-tools libplist-dev libsqlite3-dev dbus python3)
# shellcheck disable=SC2034
TEST_PACKAGES=(libgtest-dev xvfb xauth xdotool imagemagick python3 python3-pyatspi at-spi2-core
  librsvg2-bin sqlite3)

# Runs one apt-get step with its output in a log and one line on the screen. It waits while another
# package manager holds dpkg's lock (DPkg::Lock::Timeout) or the package lists' lock, which that option
# does not cover, as unattended upgrades hold them for a while after boot.
apt_step() {
  local what="$1" log deadline=$((SECONDS + 900)) said=""
  shift
  log="$(mktemp "${TMPDIR:-/tmp}/kalu-tavi-apt.XXXXXX")"
  printf '%s ... ' "$what"
  until DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -q -o DPkg::Lock::Timeout=600 "$@" >"$log" 2>&1; do
    if grep -q "Could not get lock" "$log" && [ "$SECONDS" -lt "$deadline" ]; then
      [ -n "$said" ] || printf '(waiting for another package manager) '
      said=1
      sleep 10
      continue
    fi
    echo "failed:" >&2
    tail -n 20 "$log" >&2
    echo "The whole output is in $log" >&2
    exit 1
  done
  echo "done"
  rm -f "$log"
}

# Asks for sudo once, before the first step, so its prompt does not land inside a step's line.
use_sudo() {
  SUDO=""
  [ "$(id -u)" -eq 0 ] && return 0
  if ! command -v sudo >/dev/null; then
    echo "Installing packages needs root: run this as root once, or install sudo and add yourself to the sudo group." >&2
    return 1
  fi
  echo "Installing packages needs root; sudo may ask for your password."
  SUDO="sudo"
  sudo true # cached for the steps; unlike sudo -v it honours a NOPASSWD rule
}

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  use_sudo || { echo "Missing: ${missing[*]}" >&2; exit 1; }
  apt_step "Updating the package lists" update
  apt_step "Installing ${missing[*]}" install --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  cmake -S "$TOP" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  # TAVI_JOBS bounds the build on a shared machine; by default every processor is used.
  cmake --build "$BUILD" --parallel "${TAVI_JOBS:-$(nproc)}"
}
