#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the engine against du, find and rm on one synthetic home (warm cache), and prints medians and
# ratios. Not run by CI. Usage: bench/engine-bench.sh [path to "Kalu Sweep Agent"] [runs] [other engine]
# With another build of the engine (an earlier one) it is timed beside the first, run for run.
set -euo pipefail

ENGINE=${1:-"$(dirname "$0")/../build/suite/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/Contents/MacOS/Kalu Sweep Agent"}
RUNS=${2:-5}
OTHER=${3:-}
[ -x "$ENGINE" ] || { echo "engine not found: $ENGINE" >&2; exit 2; }
[ -z "$OTHER" ] || [ -x "$OTHER" ] || { echo "other engine not found: $OTHER" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kalu-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home"
export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export KALU_SWEEP_TMP="$WORK/tmp" KALU_SWEEP_VAR_TMP="$WORK/vartmp" KALU_SWEEP_VAR_CRASH="$WORK/crash" KALU_SWEEP_MOUNTS=
mkdir -p "$HOME" "$KALU_SWEEP_TMP" "$KALU_SWEEP_VAR_TMP" "$KALU_SWEEP_VAR_CRASH" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
timeit() { local i; for ((i = 0; i < RUNS; i++)); do seconds "$@"; done | median; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }

# The fixed cost: a scan of an empty home, in turns with the other engine.
empty_runs=()
other_empty_runs=()
for ((i = 0; i < 4 * RUNS; i++)); do
    empty_runs+=("$(seconds "$ENGINE" --preview --json)")
    [ -z "$OTHER" ] || other_empty_runs+=("$(seconds "$OTHER" --preview --json)")
done
T_EMPTY=$(printf '%s\n' "${empty_runs[@]}" | median)
printf '%-34s %8.3f s\n' "engine --preview, empty home" "$T_EMPTY"
if [ -n "$OTHER" ]; then
    T_OTHER_EMPTY=$(printf '%s\n' "${other_empty_runs[@]}" | median)
    printf '%-34s %8.3f s   ratio engine/other %s\n' "other engine, empty home" "$T_OTHER_EMPTY" \
        "$(ratio "$T_EMPTY" "$T_OTHER_EMPTY")"
fi

echo "building the synthetic home in $WORK ..."
python3 - "$XDG_CACHE_HOME" <<'PY'
import os, sys
root = sys.argv[1]
payload = b"x" * 100
for d in range(20):
    folder = os.path.join(root, "app%02d" % d)
    os.makedirs(folder)
    for i in range(10000):
        with open(os.path.join(folder, "f%05d" % i), "wb") as f:
            f.write(payload)
PY

PROFILE="$HOME/.mozilla/firefox/bench.default-release"
mkdir -p "$PROFILE"
echo 'user_pref("browser.startup.page", 1);' > "$PROFILE/prefs.js"
python3 "$(dirname "$0")/browser-fixture.py" firefox "$PROFILE/places.sqlite" 25000 100000 500

du -s "$XDG_CACHE_HOME" >/dev/null # warm the cache
COUNT=$(find "$XDG_CACHE_HOME" -type f | wc -l)
echo "files: $COUNT in 20 folders; $RUNS runs each, medians in seconds"
echo

# Alternating runs, so that a change in the machine's load falls on both engines alike.
preview_runs=()
other_preview_runs=()
for ((i = 0; i < RUNS; i++)); do
    preview_runs+=("$(seconds "$ENGINE" --preview --json)")
    [ -z "$OTHER" ] || other_preview_runs+=("$(seconds "$OTHER" --preview --json)")
done
T_PREVIEW=$(printf '%s\n' "${preview_runs[@]}" | median)
T_DU=$(timeit du -s "$XDG_CACHE_HOME")
T_FIND=$(timeit sh -c "find '$XDG_CACHE_HOME' | wc -l")
PEAK=$( { /usr/bin/time -f '%M' "$ENGINE" --preview >/dev/null; } 2>&1 | tail -1)
printf '%-34s %8.3f s\n' "engine --preview" "$T_PREVIEW"
if [ -n "$OTHER" ]; then
    T_OTHER_PREVIEW=$(printf '%s\n' "${other_preview_runs[@]}" | median)
    printf '%-34s %8.3f s   ratio engine/other %s\n' "other engine --preview" "$T_OTHER_PREVIEW" \
        "$(ratio "$T_PREVIEW" "$T_OTHER_PREVIEW")"
fi
printf '%-34s %8.3f s   ratio engine/du   %s\n' "du -s" "$T_DU" "$(ratio "$T_PREVIEW" "$T_DU")"
printf '%-34s %8.3f s   ratio engine/find %s\n' "find | wc -l" "$T_FIND" "$(ratio "$T_PREVIEW" "$T_FIND")"
printf '%-34s %8d KB\n' "engine --preview peak memory" "$PEAK"
if command -v bleachbit >/dev/null; then
    T_BB=$(timeit bleachbit --preview system.cache)
    printf '%-34s %8.3f s   ratio engine/bleachbit %s\n' "bleachbit --preview system.cache" "$T_BB" \
        "$(ratio "$T_PREVIEW" "$T_BB")"
else
    echo "bleachbit not installed: skipped"
fi

# Cleaning: each run on a fresh copy of the same tree; the copying is not timed.
cp -a "$XDG_CACHE_HOME" "$WORK/cache.pristine"
clean_runs=()
other_clean_runs=()
rm_runs=()
CLEAN_PEAK=0
fresh_cache() {
    rm -rf "$XDG_CACHE_HOME" && cp -a "$WORK/cache.pristine" "$XDG_CACHE_HOME" && du -s "$XDG_CACHE_HOME" >/dev/null
}
for ((i = 0; i < RUNS; i++)); do
    fresh_cache
    s=$(date +%s.%N)
    peak=$( { /usr/bin/time -f '%M' "$ENGINE" --clean junk >/dev/null; } 2>&1 | tail -1)
    e=$(date +%s.%N)
    clean_runs+=("$(echo "$e - $s" | bc -l)")
    [ "$peak" -gt "$CLEAN_PEAK" ] && CLEAN_PEAK=$peak
    if [ -n "$OTHER" ]; then
        fresh_cache
        other_clean_runs+=("$(seconds "$OTHER" --clean junk)")
    fi
    rm -rf "$WORK/copy" && cp -a "$WORK/cache.pristine" "$WORK/copy" && du -s "$WORK/copy" >/dev/null
    rm_runs+=("$(seconds rm -rf "$WORK/copy")")
done
T_CLEAN=$(printf '%s\n' "${clean_runs[@]}" | median)
T_RM=$(printf '%s\n' "${rm_runs[@]}" | median)
LEFT=$(find "$XDG_CACHE_HOME" -type f | wc -l)
printf '%-34s %8.3f s   (%s files left)\n' "engine --clean junk" "$T_CLEAN" "$LEFT"
if [ -n "$OTHER" ]; then
    T_OTHER_CLEAN=$(printf '%s\n' "${other_clean_runs[@]}" | median)
    printf '%-34s %8.3f s   ratio engine/other %s\n' "other engine --clean junk" "$T_OTHER_CLEAN" \
        "$(ratio "$T_CLEAN" "$T_OTHER_CLEAN")"
fi
printf '%-34s %8.3f s   ratio engine/rm %s\n' "rm -rf" "$T_RM" "$(ratio "$T_CLEAN" "$T_RM")"
printf '%-34s %8d KB\n' "engine --clean junk peak memory" "$CLEAN_PEAK"

# A keep-list of 100,000 lines, as a tool might write (none of them exists), over the same home.
mkdir -p "$XDG_CONFIG_HOME/Kalu Software"
python3 - "$XDG_CONFIG_HOME/Kalu Software/keep-list" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    for i in range(100000):
        f.write("~/Projects/generated/build/object-%06d.o\n" % i)
PY
fresh_cache
printf '%-34s %8.3f s\n' "engine --preview, 100,000 kept" "$(timeit "$ENGINE" --preview --json)"
rm -f "$XDG_CONFIG_HOME/Kalu Software/keep-list"
echo
# The history clean against bleachbit's, on browser homes of their own.
"$(dirname "$0")/browser-bench.sh" "$ENGINE" "$RUNS"
