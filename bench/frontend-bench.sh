#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the window: start to the first painted window (median of RUNS starts), peak memory of the
# window and of the whole suite after the first launch's scan of a fixture home, and CPU over 60 s of
# idle (its polls included). The peers' windows (bleachbit, stacer) are measured in the same run when installed.
# Everything runs under Xvfb on a private session bus with a throwaway home, XDG folders and stand-ins
# for /tmp, /var/tmp and /var/crash, so nothing of the real home is read or cleaned. Not run by CI.
# Usage: bench/frontend-bench.sh [suite folder holding "Kalu TAVI.app"] [runs] [artifact folder] [earlier suite]
# An earlier suite's later launches are timed in turn with this one's, start for start, and its first
# launch on the same fixture home is measured for memory after this one's.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  SUITE=$(cd "${1:-$(dirname "$0")/../build/suite}" && pwd)
  RUNS=${2:-5}
  ARTIFACTS=${3:-}
  EARLIER=${4:+$(cd "$4" && pwd)}
  for tool in xvfb-run dbus-run-session xdotool import python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/test.sh installs it)" >&2; exit 2; }
  done
  [ -x "$SUITE/Kalu TAVI.app/Contents/MacOS/Kalu TAVI" ] || { echo "no suite at $SUITE" >&2; exit 2; }
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/kalu-frontend-bench.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
  # Set before the bus starts: services it activates (accessibility, dconf) write into this home too.
  export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" XDG_CACHE_HOME="$WORK/home/.cache" \
    XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  xvfb-run -a -s "-screen 0 1280x800x24" \
    dbus-run-session -- "$0" --inside "$SUITE" "$RUNS" "$WORK" "$ARTIFACTS" "$EARLIER"
  exit
fi

SUITE=$2 RUNS=$3 WORK=$4 ARTIFACTS=$5 EARLIER=$6
FRONT_END="$SUITE/Kalu TAVI.app/Contents/MacOS/Kalu TAVI"
BUS_NAMES=(Kalu-Software.KaluTAVI Kalu-Software.KaluSweepAgent Kalu-Software.KaluTAVIScheduleHelper
  Kalu-Software.OnlineCommunication)
TICKS=$(getconf CLK_TCK)

# The throwaway home. The engine the window starts inherits these.
export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export KALU_SWEEP_TMP="$WORK/tmp" KALU_SWEEP_VAR_TMP="$WORK/vartmp" KALU_SWEEP_VAR_CRASH="$WORK/crash"
export KALU_SWEEP_MOUNTS=
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$KALU_SWEEP_TMP" "$KALU_SWEEP_VAR_TMP" "$KALU_SWEEP_VAR_CRASH"

# A home with something in every area: 5,000 cache files, a trash, a Firefox profile with history,
# recently used documents and application logs.
python3 - "$HOME" <<'PY'
import os, sys
home = sys.argv[1]
cache = os.path.join(home, ".cache")
for d in range(10):
    folder = os.path.join(cache, "app%02d" % d)
    os.makedirs(folder)
    for i in range(500):
        with open(os.path.join(folder, "f%04d" % i), "wb") as f:
            f.write(b"x" * 2048)
trash = os.path.join(home, ".local/share/Trash")
os.makedirs(os.path.join(trash, "files"))
os.makedirs(os.path.join(trash, "info"))
for i in range(50):
    with open(os.path.join(trash, "files", "old%02d.txt" % i), "wb") as f:
        f.write(b"y" * 10000)
    with open(os.path.join(trash, "info", "old%02d.txt.trashinfo" % i), "w") as f:
        f.write("[Trash Info]\nPath=%s/old%02d.txt\nDeletionDate=2026-01-01T10:00:00\n" % (home, i))
logs = os.path.join(home, ".config/someapp/logs")
os.makedirs(logs)
for i in range(20):
    with open(os.path.join(logs, "run%02d.log" % i), "w") as f:
        f.write("line\n" * 500)
profile = os.path.join(home, ".mozilla/firefox/bench.default-release")
os.makedirs(profile)
with open(os.path.join(home, ".mozilla/firefox/profiles.ini"), "w") as f:
    f.write("[Profile0]\nName=default-release\nIsRelative=1\nPath=bench.default-release\n")
with open(os.path.join(profile, "prefs.js"), "w") as f:
    f.write('user_pref("browser.startup.page", 1);\n')
xbel = ['<?xml version="1.0" encoding="UTF-8"?>',
        '<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"'
        ' xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">']
for i in range(100):
    xbel.append('<bookmark href="file://%s/doc%03d.txt" added="2026-01-01T10:00:00Z" modified="2026-01-01T10:00:00Z"'
                ' visited="2026-01-01T10:00:00Z"><info><metadata owner="http://freedesktop.org">'
                '<mime:mime-type type="text/plain"/><bookmark:applications><bookmark:application name="gedit"'
                ' exec="&apos;gedit %%u&apos;" modified="2026-01-01T10:00:00Z" count="1"/>'
                '</bookmark:applications></metadata></info></bookmark>' % (home, i))
xbel.append('</xbel>')
with open(os.path.join(home, ".local/share/recently-used.xbel"), "w") as f:
    f.write("\n".join(xbel) + "\n")
PY
python3 "$(dirname "$0")/browser-fixture.py" firefox "$HOME/.mozilla/firefox/bench.default-release/places.sqlite" 2000 5000 0 10
cp -a "$HOME" "$WORK/home.pristine"

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
bus_pid() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$1" 2>/dev/null | awk '/uint32/ {print $2}' || true
}
alive() { [ -d "/proc/$1" ] && ! grep -q ') Z ' "/proc/$1/stat" 2>/dev/null; }
vmhwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
# Proportional set size: shared libraries counted once over the processes that map them.
pss_kb() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }
# The suite's resident pages counted once: the union of the physical pages its processes map (from
# /proc/PID/pagemap, which shows page frames to root only). What the suite adds to the machine's memory,
# with the libraries it shares with other programs counted in full. Prints kB, or "n/a".
union_rss_kb() {
  python3 - "$@" <<'PY'
import os, struct, sys
page = os.sysconf("SC_PAGE_SIZE")
frames = set()
for pid in sys.argv[1:]:
    try:
        regions, start = [], None
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                head = line.split()[0]
                if "-" in head and not head.endswith(":"):
                    start, end = (int(v, 16) for v in head.split("-"))
                elif head == "Rss:" and int(line.split()[1]) > 0:
                    regions.append((start, end))
        with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for start, end in regions:
                pagemap.seek(start // page * 8)
                data = pagemap.read((end - start) // page * 8)
                for (entry,) in struct.iter_unpack("<Q", data):
                    if entry >> 63:
                        frames.add(entry & ((1 << 55) - 1))
    except OSError:
        continue
frames.discard(0)
print(len(frames) * page // 1024 if frames else "n/a")
PY
}
cpu_ticks() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$1/stat" 2>/dev/null || echo 0; }
mb() { awk -v kb="$1" 'BEGIN {printf "%.1f", kb / 1024}'; }
percent() { awk -v t="$1" -v hz="$TICKS" -v s="$2" 'BEGIN {printf "%.3f", 100 * t / hz / s}'; }

# Starts a program and waits for its first painted window: a viewable top-level window carrying the
# program's _NET_WM_PID whose picture is not one flat colour (a mapped but unpainted window is). Polls
# every 2 ms straight over Xlib. Prints "<pid> <seconds from the start to the first painted picture>"
# and leaves the program running.
launch_and_wait_for_paint() {
  python3 - "$@" <<'PY'
import ctypes, ctypes.util, os, subprocess, sys, time
x = ctypes.CDLL(ctypes.util.find_library("X11"))
ul, vp, ui = ctypes.c_ulong, ctypes.c_void_p, ctypes.c_uint
x.XOpenDisplay.restype = vp
x.XDefaultRootWindow.restype = ul
x.XDefaultRootWindow.argtypes = [vp]
x.XInternAtom.restype = ul
x.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
x.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul), ctypes.POINTER(ctypes.POINTER(ul)), ctypes.POINTER(ui)]
x.XGetWindowProperty.argtypes = [vp, ul, ul, ctypes.c_long, ctypes.c_long, ctypes.c_int, ul, ctypes.POINTER(ul),
                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ul), ctypes.POINTER(ul),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
x.XGetImage.restype = vp
x.XGetImage.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ui, ui, ul, ctypes.c_int]
x.XGetPixel.restype = ul
x.XGetPixel.argtypes = [vp, ctypes.c_int, ctypes.c_int]
x.XDestroyImage.argtypes = [vp]

class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", vp), ("root", ul),
                ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ul), ("backing_pixel", ul),
                ("save_under", ctypes.c_int), ("colormap", ul), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", vp)]
x.XGetWindowAttributes.argtypes = [vp, ul, ctypes.POINTER(Attributes)]
x.XFree.argtypes = [vp]

display = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(display)
net_wm_pid = x.XInternAtom(display, b"_NET_WM_PID", 0)
x.XSetErrorHandler(ctypes.CFUNCTYPE(ctypes.c_int, vp, vp)(lambda d, e: 0))

def pid_of(window):
    kind, fmt, count, rest = ul(), ctypes.c_int(), ul(), ul()
    data = ctypes.POINTER(ctypes.c_ubyte)()
    if x.XGetWindowProperty(display, window, net_wm_pid, 0, 1, 0, 6, ctypes.byref(kind), ctypes.byref(fmt),
                            ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data)) != 0 or not data:
        return None
    value = ctypes.cast(data, ctypes.POINTER(ul))[0] if count.value else None
    x.XFree(data)
    return value

def painted(window, attributes):
    w, h = attributes.width, attributes.height
    image = x.XGetImage(display, window, 0, 0, w, h, 0xFFFFFFFF, 2)
    if not image:
        return False
    seen = set()
    for i in range(1, 24):
        for j in range(1, 24):
            seen.add(x.XGetPixel(image, w * i // 24, h * j // 24))
    x.XDestroyImage(image)
    return len(seen) > 2

command, log = sys.argv[1:-1], open(sys.argv[-1], "ab")
start = time.monotonic()
child = subprocess.Popen(command, stdout=log, stderr=log, start_new_session=False)
while time.monotonic() - start < 30 and child.poll() is None:
    parent, rootr, children, count = ul(), ul(), ctypes.POINTER(ul)(), ui()
    x.XQueryTree(display, root, ctypes.byref(rootr), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
    windows = [children[i] for i in range(count.value)]
    if children:
        x.XFree(children)
    for window in windows:
        attributes = Attributes()
        if not x.XGetWindowAttributes(display, window, ctypes.byref(attributes)) or attributes.map_state != 2:
            continue
        if pid_of(window) == child.pid and painted(window, attributes):
            print(child.pid, "%.3f" % (time.monotonic() - start))
            sys.exit(0)
    time.sleep(0.002)
print("no painted window after %.1f s" % (time.monotonic() - start), file=sys.stderr)
sys.exit(1)
PY
}

stop_suite() {
  local name pid pids=()
  for name in "${BUS_NAMES[@]}"; do
    pid=$(bus_pid "$name")
    [ -n "$pid" ] && pids+=("$pid")
    dbus-send --session --type=method_call --dest="$name" /com/KaluTAVI/Application \
      com.KaluTAVI.Application.Terminate >/dev/null 2>&1 || true
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 30); do alive "$pid" || break; sleep 0.1; done
    alive "$pid" && kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 20); do alive "$pid" || break; sleep 0.1; done
    alive "$pid" && kill -KILL "$pid" 2>/dev/null || true
  done
}

# A picture of the program's main window (the first visible one) into the artifact folder, if one was given.
shot() {
  [ -n "$ARTIFACTS" ] || return 0
  local id
  id=$(xdotool search --onlyvisible --pid "$2" 2>/dev/null | head -1 || true)
  mkdir -p "$ARTIFACTS" && import -silent -window "${id:-root}" "$ARTIFACTS/$1" || true
}

echo "Kalu TAVI window under Xvfb 1280x800, throwaway home with $(find "$HOME/.cache" -type f | wc -l) cache files"
echo

# The suite's memory now, the window being $1: sets pid_of, window_hwm, suite_hwm, suite_pss, suite_union
# (kB) and breakdown.
measure_memory() {
  local name hwm pids=()
  for name in "${BUS_NAMES[@]}"; do pid_of[$name]=$(bus_pid "$name"); done
  window_hwm=$(vmhwm_kb "$1")
  suite_hwm=0 suite_pss=0 breakdown=()
  for name in "${BUS_NAMES[@]}"; do
    [ -n "${pid_of[$name]}" ] || continue
    hwm=$(vmhwm_kb "${pid_of[$name]}")
    suite_hwm=$((suite_hwm + hwm))
    suite_pss=$((suite_pss + $(pss_kb "${pid_of[$name]}")))
    breakdown+=("${name#Kalu-Software.} $(mb "$hwm")")
    pids+=("${pid_of[$name]}")
  done
  suite_union=$(union_rss_kb "${pids[@]}")
}

# A first launch of the window $1 on the fixture home: it scans the home by itself. Sets front and
# first_launch_paint, and the memory once the home page shows; pictures are named with the prefix $2.
first_launch() {
  local data="$XDG_DATA_HOME/Kalu Software/Kalu TAVI"
  read -r front first_launch_paint < <(launch_and_wait_for_paint "$1" "$WORK/front.log")
  sleep 2.5 # the scan is asked for a second after the start
  shot "${2}scanning.png" "$front"
  for _ in $(seq 600); do [ -s "$data/plist.plist" ] && break; sleep 0.1; done
  [ -s "$data/plist.plist" ] || { echo "the scan did not finish" >&2; cat "$WORK/front.log" >&2; exit 1; }
  sleep 13 # the results are presented 4 s after the scan, the home page 7 s later
  shot "${2}home.png" "$front"
  sleep 7 # and the window settles before it counts as idle
  measure_memory "$front"
}

# 1. First launch. Peak memory once the home page shows.
declare -A pid_of
first_launch "$FRONT_END" ""

# 2. 60 s of idle on the home page, the window's polls and the companions' timers running.
declare -A ticks_before
for name in "${BUS_NAMES[@]}"; do ticks_before[$name]=$(cpu_ticks "${pid_of[$name]:-0}"); done
sleep 60
window_ticks=$(($(cpu_ticks "$front") - ticks_before[Kalu-Software.KaluTAVI]))
suite_ticks=0
for name in "${BUS_NAMES[@]}"; do
  [ -n "${pid_of[$name]}" ] || continue
  suite_ticks=$((suite_ticks + $(cpu_ticks "${pid_of[$name]}") - ticks_before[$name]))
done
stop_suite

# 1b. The earlier suite's first launch on the same fixture home, for its memory.
if [ -n "$EARLIER" ]; then
  ours=("$window_hwm" "$suite_hwm" "$suite_pss" "$suite_union" "$first_launch_paint") ours_breakdown=("${breakdown[@]}")
  rm -rf "$HOME" && cp -a "$WORK/home.pristine" "$HOME"
  first_launch "$EARLIER/Kalu TAVI.app/Contents/MacOS/Kalu TAVI" earlier-
  stop_suite
  earlier=("$window_hwm" "$suite_hwm" "$suite_pss" "$suite_union") earlier_breakdown=("${breakdown[@]}")
  read -r window_hwm suite_hwm suite_pss suite_union first_launch_paint <<<"${ours[*]}"
  breakdown=("${ours_breakdown[@]}")
fi

# 3. Later launches (no scan of their own): start to the first painted window.
paints=() earlier_paints=()
for ((i = 0; i < RUNS; i++)); do
  read -r front paint < <(launch_and_wait_for_paint "$FRONT_END" "$WORK/front.log")
  paints+=("$paint")
  sleep 1
  stop_suite
  if [ -n "$EARLIER" ]; then
    read -r front paint < <(launch_and_wait_for_paint "$EARLIER/Kalu TAVI.app/Contents/MacOS/Kalu TAVI" "$WORK/front.log")
    earlier_paints+=("$paint")
    sleep 1
    stop_suite
  fi
done
paint_median=$(printf '%s\n' "${paints[@]}" | median)

printf '%-46s %s\n' "Kalu TAVI" ""
printf '  %-44s %6.3f s   (runs: %s)\n' "start to first painted window, median" "$paint_median" "${paints[*]}"
if [ -n "$EARLIER" ]; then
  printf '  %-44s %6.3f s   (runs: %s; %s)\n' "the earlier suite, in turn with these" \
    "$(printf '%s\n' "${earlier_paints[@]}" | median)" "${earlier_paints[*]}" "$EARLIER"
fi
printf '  %-44s %6.3f s\n' "first launch, start to first painted window" "$first_launch_paint"
printf '  %-44s %6s MB\n' "peak memory of the window after the scan" "$(mb "$window_hwm")"
printf '  %-44s %6s MB   (sum of the peaks: %s)\n' "peak memory of the whole suite" "$(mb "$suite_hwm")" "$(IFS=,; echo "${breakdown[*]}" | sed 's/,/, /g')"
printf '  %-44s %6s MB   (Pss: each shared page split over every process on the machine mapping it)\n' \
  "proportional memory of the whole suite" "$(mb "$suite_pss")"
if [ "$suite_union" = n/a ]; then
  printf '  %-44s %6s      (page frames are shown to root only)\n' "resident memory of the suite, pages once" "n/a"
else
  printf '  %-44s %6s MB   (every page the suite maps, each counted once)\n' \
    "resident memory of the suite, pages once" "$(mb "$suite_union")"
fi
if [ -n "$EARLIER" ]; then
  printf '  %-44s %6s MB\n' "the earlier suite's window after its scan" "$(mb "${earlier[0]}")"
  printf '  %-44s %6s MB   (sum of the peaks: %s)\n' "the earlier suite's peak memory" "$(mb "${earlier[1]}")" \
    "$(IFS=,; echo "${earlier_breakdown[*]}" | sed 's/,/, /g')"
  printf '  %-44s %6s MB\n' "the earlier suite's proportional memory" "$(mb "${earlier[2]}")"
  [ "${earlier[3]}" = n/a ] || printf '  %-44s %6s MB\n' "the earlier suite's resident memory, pages once" "$(mb "${earlier[3]}")"
fi
printf '  %-44s %6s %%   (%d ticks of %d Hz)\n' "CPU over 60 s idle, the window" "$(percent "$window_ticks" 60)" "$window_ticks" "$TICKS"
printf '  %-44s %6s %%\n' "CPU over 60 s idle, the whole suite" "$(percent "$suite_ticks" 60)"

# The peers' windows on the same home: start to paint, peak memory after a preview of the same areas is
# not scriptable from outside, so their peak is the idle one after start. Each is skipped where missing.
peer_window() {
  local name=$1 version=$2
  shift 2
  if ! command -v "$1" >/dev/null; then
    echo "$1 is not installed: its line is skipped"
    return
  fi
  rm -rf "$HOME" && cp -a "$WORK/home.pristine" "$HOME"
  local peer paint peer_paints=() peer_ticks=0 peer_hwm=0 before
  for ((i = 0; i < RUNS; i++)); do
    read -r peer paint < <(launch_and_wait_for_paint "$@" "$WORK/peer.log")
    peer_paints+=("$paint")
    if [ "$i" -eq $((RUNS - 1)) ]; then
      sleep 2
      shot "$1.png" "$peer"
      before=$(cpu_ticks "$peer")
      sleep 60
      peer_ticks=$(($(cpu_ticks "$peer") - before))
      peer_hwm=$(vmhwm_kb "$peer")
    fi
    kill "$peer" 2>/dev/null || true
    for _ in $(seq 50); do alive "$peer" || break; sleep 0.1; done
  done
  printf '%-46s %s\n' "$name $version" ""
  printf '  %-44s %6.3f s   (runs: %s)\n' "start to first painted window, median" \
    "$(printf '%s\n' "${peer_paints[@]}" | median)" "${peer_paints[*]}"
  printf '  %-44s %6s MB   (after start, no scan)\n' "peak memory of the window" "$(mb "$peer_hwm")"
  printf '  %-44s %6s %%\n' "CPU over 60 s idle, the window" "$(percent "$peer_ticks" 60)"
}
package_version() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null || true; }
peer_window bleachbit "$(bleachbit --version 2>/dev/null | awk '/version/ {print $NF; exit}')" bleachbit
peer_window stacer "$(package_version stacer)" stacer
