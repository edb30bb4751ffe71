#!/usr/bin/env bash
# Whole-process timing of an installation by the built `setup`: 250 small files
# and one 20 MB file compressed by mscompress, against `cp -r` of the expanded
# files, in the same run (farm-bench --vs pairs the two).
#     bench/setup/install_bench.sh [BUILD_DIR]
# Needs Xvfb, mscompress and farm-bench. The installer syncs every file it
# writes; cp does not.
set -euo pipefail
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

home=$work/home
dist=$home/dist
expanded=$work/expanded
mkdir -p "$dist" "$expanded"
cp "$bin"/setup "$bin"/Meter.DLL "$bin"/VER.DLL "$bin"/LZExpand.DLL "$dist"/

inf=$'[App]\r\nAppName=Benchmark\r\nDefDir=~/dest\r\n[Disks]\r\n1=Disk\r\n[SrcDirs]\r\n1=.\r\n[DstDirs]\r\n1=.\r\n[Files]\r\n'
for i in $(seq 0 248); do
  head -c 2048 /dev/urandom > "$dist/F$i.DAT"
  cp "$dist/F$i.DAT" "$expanded/F$i.DAT"
  inf+="File $i, 1 - 1: F$i.DAT, 1: F$i.DAT, N"$'\r\n'
done
# 20 MB of text-like data (compressible, as program files are).
python3 -c "
import random
random.seed(7)
words=[''.join(random.choice('abcdefghij') for _ in range(random.randint(2,9))) for _ in range(4000)]
out=open('$expanded/BIG.DAT','w')
size=0
while size < 20*1024*1024:
    line=' '.join(random.choice(words) for _ in range(12))+'\n'
    out.write(line); size+=len(line)
"
cp "$expanded/BIG.DAT" "$dist/BIG.DAT"
(cd "$dist" && mscompress BIG.DAT >/dev/null && rm BIG.DAT)
inf+=$'Big file, 1 - 1: BIG.DAT_, 1: BIG.DAT, N\r\n[End]\r\n'
printf '%s' "$inf" > "$dist/SETUP.INF"
echo "distribution: $(ls "$dist" | wc -l) files, BIG.DAT_ $(stat -c %s "$dist/BIG.DAT_") bytes"

exec 3< <(Xvfb -displayfd 1 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r display <&3
"$bin"/setup_install_run "$dist" "$home" ":$display"  # check once before timing

farm-bench -n 5 --timeout 900 \
  --vs "sh -c 'rm -rf $work/cpdest && cp -r $expanded $work/cpdest'" \
  -- "$bin"/setup_install_run "$dist" "$home" ":$display"
