#!/usr/bin/env bash
# Scans one folder tree with quillmere-storage and with three reference tools, and prints wall
# time and peak memory side by side (warm caches: one untimed pass first, then the median of RUNS).
# Usage: bench/storage-scan.sh [DIR] [RUNS]     defaults: /usr, 5
# Installs gdu, ncdu and GNU time with apt when they are missing. Not run by CI.
set -euo pipefail

dir=${1:-/usr}
runs=${2:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
tool=${QUILLMERE_STORAGE:-$repo/build/tools/quillmere-storage}

if [ ! -x "$tool" ]; then
  echo "missing $tool: build the project first (cmake --build build)" >&2
  exit 1
fi

missing=()
command -v gdu >/dev/null || missing+=(gdu)
command -v ncdu >/dev/null || missing+=(ncdu)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null \
    || { "${sudo_cmd[@]}" apt-get update -q >/dev/null && "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null; }
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

names=("quillmere-storage scan" "quillmere-storage scan --no-duplicates" "gdu -n -p -s" "ncdu -0 -o /dev/null" "du -s -B1")
commands=(
  "\"$tool\" scan \"$dir\" --largest 0"
  "\"$tool\" scan \"$dir\" --largest 0 --no-duplicates"
  "gdu -n -p -s \"$dir\""
  "ncdu -0 -o /dev/null \"$dir\""
  "du -s -B1 \"$dir\""
)

# Warms the directory and inode caches so every tool sees the same state.
du -s "$dir" >/dev/null 2>&1 || true

echo "Tree: $dir ($(nproc) processors, median of $runs warm runs)"
printf '%-42s %12s %16s\n' "command" "wall (s)" "peak memory (MB)"
for i in "${!commands[@]}"; do
  walls=()
  peak=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$scratch/time" bash -c "${commands[$i]}" >"$scratch/out" 2>/dev/null || true
    read -r wall rss <"$scratch/time"
    walls+=("$wall")
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  median=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
  printf '%-42s %12s %16.1f\n' "${names[$i]}" "$median" "$(awk -v k="$peak" 'BEGIN{print k/1024}')"
done

echo
echo "Totals (allocated bytes):"
echo "  quillmere-storage: $("$tool" scan "$dir" --largest 0 --no-duplicates | sed -n 's/^  "totalBytes": \([0-9]*\).*/\1/p') (files only)"
echo "  du -s -B1:         $(du -s -B1 "$dir" 2>/dev/null | cut -f1) (files, folders and links)"
