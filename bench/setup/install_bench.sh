#!/usr/bin/env bash
# Whole-process timing of an unattended installation by the built `setup`
# (`setup --dest DIR --yes`): 249 small files and one 20 MB file compressed by
# mscompress, against two yardsticks in the same run (farm-bench --vs pairs
# them): `cp -r` of the expanded files, and `cp -r` followed by an fsync of
# every file it wrote (the durability the installer gives).
#     bench/setup/install_bench.sh [BUILD_DIR] [RUNS]
# Needs mscompress and farm-bench.
set -euo pipefail
build=${1:-build}
runs=${2:-11}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

mkdir -m 700 "$work/run"
install="env -i PATH=/usr/bin:/bin HOME=$home XDG_RUNTIME_DIR=$work/run $dist/setup --dest $home/dest --yes"
sh -c "rm -rf $home/dest && exec $install" >/dev/null 2>&1  # check once before timing
cmp -s "$home/dest/BIG.DAT" "$expanded/BIG.DAT" || { echo "the checking install did not put BIG.DAT in $home/dest" >&2; exit 1; }

copy="rm -rf $work/cpdest && cp -r $expanded $work/cpdest"
echo "== against cp -r"
farm-bench -n "$runs" --timeout 900 --vs "sh -c '$copy'" \
  -- sh -c "rm -rf $home/dest && exec $install >/dev/null 2>&1"
echo "== against cp -r, then an fsync of every file"
farm-bench -n "$runs" --timeout 900 --vs "sh -c '$copy && find $work/cpdest -type f -exec sync {} +'" \
  -- sh -c "rm -rf $home/dest && exec $install >/dev/null 2>&1"
