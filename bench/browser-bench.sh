#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the engine's history clean against bleachbit's on throwaway homes built by browser-fixture.py:
# a Firefox profile alone, with Chromium's Default profile of half its visits, and the whole browser home
# (that Firefox plus three Chromium profiles of half its visits each), at 100,000 and 200,000 Firefox
# visits. The two run in turn on fresh copies of the
# same home (the copying is not timed), warm cache; medians, the median of the pairwise ratios, peak
# memory and what each left. Not run by CI.
# Usage: bench/browser-bench.sh [path to "Kalu Sweep Agent"] [runs]
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ENGINE=${1:-"$HERE/../build/suite/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/Contents/MacOS/Kalu Sweep Agent"}
RUNS=${2:-5}
[ -x "$ENGINE" ] || { echo "engine not found: $ENGINE" >&2; exit 2; }
BLEACHBIT=$(command -v bleachbit || true)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kalu-browser-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home"
export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export KALU_SWEEP_TMP="$WORK/tmp" KALU_SWEEP_VAR_TMP="$WORK/vartmp" KALU_SWEEP_VAR_CRASH="$WORK/crash" KALU_SWEEP_MOUNTS=
mkdir -p "$KALU_SWEEP_TMP" "$KALU_SWEEP_VAR_TMP" "$KALU_SWEEP_VAR_CRASH"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# Puts a fresh copy of the pristine home in place.
restore() {
    rm -rf "$HOME" && cp -a "$1" "$HOME" && mkdir -p "$XDG_CACHE_HOME" "$XDG_DATA_HOME" && sync
}

# Runs a command once on a fresh home: prints its wall seconds, peak memory (KB) and CPU seconds.
timed() {
    local home=$1 s e peak user sys
    shift
    restore "$home"
    s=$(date +%s.%N)
    /usr/bin/time -o "$WORK/usage" -f '%M %U %S' "$@" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    read -r peak user sys < <(tail -1 "$WORK/usage")
    echo "$(echo "$e - $s" | bc -l) $peak $(echo "$user + $sys" | bc -l)"
}

# The rows left in the home's history databases, and whether each is still sound.
left() {
    python3 - "$HOME" <<'PY'
import glob, os, sqlite3, sys
out = []
for path in sorted(glob.glob(os.path.join(sys.argv[1], ".mozilla/firefox/*/places.sqlite"))
                   + glob.glob(os.path.join(sys.argv[1], ".config/chromium/*/History"))):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    visits = db.execute("SELECT count(*) FROM %s" % ("moz_historyvisits" if path.endswith(".sqlite") else "visits")).fetchone()[0]
    ok = db.execute("PRAGMA integrity_check").fetchone()[0]
    out.append("%s %d visits, %s" % (os.path.basename(os.path.dirname(path)), visits, ok))
print("; ".join(out))
PY
}

# bench_case NAME HOME "BLEACHBIT OPTIONS": the engine's history clean and bleachbit's, in turn.
bench_case() {
    local name=$1 home=$2 bb_options=$3 i t tb m c cb te tb_median
    local engine_runs=() engine_cpu=() bb_runs=() bb_cpu=() ratios=() peak_e=0 peak_b=0
    for ((i = 0; i < RUNS; i++)); do
        read -r t m c < <(timed "$home" "$ENGINE" --clean history)
        engine_runs+=("$t") engine_cpu+=("$c")
        [ "$m" -gt "$peak_e" ] && peak_e=$m
        if [ -n "$BLEACHBIT" ]; then
            read -r tb m cb < <(timed "$home" "$BLEACHBIT" --clean $bb_options)
            bb_runs+=("$tb") bb_cpu+=("$cb")
            [ "$m" -gt "$peak_b" ] && peak_b=$m
            ratios+=("$(echo "$t / $tb" | bc -l)")
        fi
    done
    te=$(printf '%s\n' "${engine_runs[@]}" | median)
    printf '%s\n' "${engine_cpu[@]}" | median >"$WORK/$name.cpu"
    echo "$te" >"$WORK/$name.wall"
    restore "$home" && "$ENGINE" --clean history >/dev/null 2>&1 || true
    printf '%-16s engine    %6.3f s (cpu %6.3f s) %5.1f MB   left: %s\n' "$name" "$te" "$(cat "$WORK/$name.cpu")" \
        "$(echo "$peak_e / 1024" | bc -l)" "$(left)"
    if [ -n "$BLEACHBIT" ]; then
        tb_median=$(printf '%s\n' "${bb_runs[@]}" | median)
        restore "$home" && "$BLEACHBIT" --clean $bb_options >/dev/null 2>&1 || true
        printf '%-16s bleachbit %6.3f s (cpu %6.3f s) %5.1f MB   left: %s\n' "" "$tb_median" \
            "$(printf '%s\n' "${bb_cpu[@]}" | median)" "$(echo "$peak_b / 1024" | bc -l)" "$(left)"
        printf '%-16s engine/bleachbit: %.2f (medians), %.2f (median of the pairs)\n' "" \
            "$(echo "$te / $tb_median" | bc -l)" "$(printf '%s\n' "${ratios[@]}" | median)"
    fi
}

[ -n "$BLEACHBIT" ] || echo "bleachbit not installed: its lines are skipped"
echo "$RUNS runs each, in turn; medians in seconds, warm cache"
for visits in 100000 200000; do
    echo "building the homes of $visits Firefox visits in $WORK ..."
    python3 "$HERE/browser-fixture.py" home "$WORK/home-$visits" "$visits"
    mkdir -p "$WORK/firefox-$visits/.mozilla" && cp -a "$WORK/home-$visits/.mozilla/." "$WORK/firefox-$visits/.mozilla/"
    mkdir -p "$WORK/default-$visits/.config/chromium" && cp -a "$WORK/firefox-$visits/.mozilla" "$WORK/default-$visits/" &&
        cp -a "$WORK/home-$visits/.config/chromium/Default" "$WORK/default-$visits/.config/chromium/"
done
echo
for visits in 100000 200000; do
    bench_case "firefox-$visits" "$WORK/firefox-$visits" "firefox.url_history"
    # bleachbit cleans Chromium's Default profile only, the engine every profile: the same work, then the
    # whole home.
    bench_case "default-$visits" "$WORK/default-$visits" "firefox.url_history chromium.history"
    bench_case "home-$visits" "$WORK/home-$visits" "firefox.url_history chromium.history"
done
echo
ratio() { echo "$(cat "$WORK/$1-200000.$2") / $(cat "$WORK/$1-100000.$2")" | bc -l; }
for name in firefox default home; do
    printf 'linearity %-8s engine at 200,000 / 100,000 visits: %.2f wall, %.2f cpu (2.00 is linear)\n' "$name" \
        "$(ratio "$name" wall)" "$(ratio "$name" cpu)"
done
