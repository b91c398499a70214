#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How much a clean slows a program that reads the disk meanwhile: a reader of a large file (direct I/O, so
# every block comes from the disk) runs throughout, and its throughput while a clean of FILES cache files
# runs is set against its throughput in the three seconds before, with nothing else running. The clean runs as the
# user's own (`--clean junk`) and as an automatic run does (`--clean junk --background`: idle disk and
# lowest processor priority, at a paced rate while others use the disks), in turns within one run; medians.
# Not run by CI. Usage: bench/background-bench.sh [path to "Kalu Sweep Agent"] [runs] [files]
set -euo pipefail

ENGINE=${1:-"$(dirname "$0")/../build/suite/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/Contents/MacOS/Kalu Sweep Agent"}
RUNS=${2:-3}
FILES=${3:-200000}
[ -x "$ENGINE" ] || { echo "engine not found: $ENGINE" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kalu-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home"
export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export KALU_SWEEP_TMP="$WORK/tmp" KALU_SWEEP_VAR_TMP="$WORK/vartmp" KALU_SWEEP_VAR_CRASH="$WORK/crash" KALU_SWEEP_MOUNTS=
mkdir -p "$HOME" "$KALU_SWEEP_TMP" "$KALU_SWEEP_VAR_TMP" "$KALU_SWEEP_VAR_CRASH" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

echo "building $FILES cache files and a 1 GiB file to read in $WORK ..."
python3 - "$WORK/cache.pristine" "$FILES" <<'PY'
import os, sys
root, total = sys.argv[1], int(sys.argv[2])
per = 10000
payload = b"x" * 100
for d in range((total + per - 1) // per):
    folder = os.path.join(root, "app%02d" % d)
    os.makedirs(folder)
    for i in range(min(per, total - d * per)):
        with open(os.path.join(folder, "f%05d" % i), "wb") as f:
            f.write(payload)
PY
dd if=/dev/urandom of="$WORK/read.bin" bs=1M count=1024 status=none
sync

python3 - "$ENGINE" "$WORK" "$RUNS" <<'PY'
import mmap, os, shutil, statistics, subprocess, sys, threading, time

engine, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
cache = os.environ["XDG_CACHE_HOME"]
block = 1 << 20

class Reader:
    """Reads the file over and over with direct I/O and notes when each block arrived."""
    def __init__(self, path):
        self.path, self.marks, self.done = path, [], False
        self.thread = threading.Thread(target=self.run)
    def run(self):
        fd = os.open(self.path, os.O_RDONLY | os.O_DIRECT)
        buffer = mmap.mmap(-1, block)  # page-aligned, as direct I/O needs
        size, offset = os.fstat(fd).st_size, 0
        while not self.done:
            if os.preadv(fd, [buffer], offset) <= 0:
                offset = 0
                continue
            offset = (offset + block) % size
            self.marks.append(time.monotonic())
        os.close(fd)
    def rate(self, start, end):  # MiB/s between two moments
        return sum(1 for t in self.marks if start <= t < end) / (end - start)

def fresh_cache():
    shutil.rmtree(cache, ignore_errors=True)
    subprocess.run(["cp", "-a", os.path.join(work, "cache.pristine"), cache], check=True)
    subprocess.run(["sync"], check=True)
    subprocess.run(["du", "-s", cache], check=True, stdout=subprocess.DEVNULL)
    time.sleep(3)  # let the writes of the copy settle before measuring

modes = {"user's clean (normal priority)": [], "automatic clean (--background)": []}
durations = {m: [] for m in modes}
alone = []
for run in range(runs):
    order = list(modes) if run % 2 == 0 else list(reversed(modes))
    for mode in order:
        fresh_cache()
        reader = Reader(os.path.join(work, "read.bin"))
        reader.thread.start()
        time.sleep(0.5)  # the reader at its pace
        # The reader alone first: the same disk, the same moment.
        quiet_start = time.monotonic()
        time.sleep(3)
        args = [engine, "--clean", "junk"] + (["--background"] if "background" in mode else [])
        start = time.monotonic()
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic()
        reader.done = True
        reader.thread.join()
        left = sum(len(files) for _, _, files in os.walk(cache))
        if left:
            print("the clean left %d files" % left, file=sys.stderr)
        busy, idle = reader.rate(start, end), reader.rate(quiet_start, start)
        modes[mode].append(idle / busy - 1 if busy else float("inf"))
        durations[mode].append(end - start)
        alone.append(idle)

print("reader alone: %.0f MiB/s (median of %d)" % (statistics.median(alone), len(alone)))
print("%-34s %12s %16s" % ("beside the reader", "clean time", "reader slowdown"))
for mode, slowdowns in modes.items():
    print("%-34s %10.2f s %15.1f %%   (runs: %s)" % (
        mode, statistics.median(durations[mode]), 100 * statistics.median(slowdowns),
        ", ".join("%.1f" % (100 * s) for s in slowdowns)))
PY
