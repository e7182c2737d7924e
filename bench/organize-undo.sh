#!/usr/bin/env bash
# Plans, organizes and undoes FILES files on a fresh volume (a loop-mounted image) with
# quillmere-organize, RUNS times: the wall time of each, and the time the undo spends making its
# moves back durable (the fsyncs of the organized folder and of the folders the files left, before
# its journal drops their records), read with strace. VOLUME=ext4 (default) or exfat-fuse, an exFAT
# stick as a desktop without the kernel's driver mounts it (mount.exfat-fuse); the exFAT files are
# written once through FUSE, which takes about a minute for 20,000, and each round starts from a
# copy of that image. OLD= names another build of the tool to time in the same rounds. Needs root
# (mount) and strace; the journal lives in a temporary home on another file system, as the user's
# does. Not run by CI.
# Usage: [VOLUME=ext4|exfat-fuse] bench/organize-undo.sh [FILES] [RUNS]     defaults: 20000, 3
set -euo pipefail

files=${1:-20000}
runs=${2:-3}
volume=${VOLUME:-ext4}
repo=$(cd "$(dirname "$0")/.." && pwd)
tool=${QUILLMERE_ORGANIZE:-$repo/build/tools/quillmere-organize}
[ -x "$tool" ] || { echo "missing $tool: build the project first" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "mounting the volume needs root" >&2; exit 1; }
command -v strace >/dev/null || { echo "strace is missing" >&2; exit 1; }
case "$volume" in
  ext4) ;;
  exfat-fuse) command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse >/dev/null ||
    PATH=$PATH:/usr/sbin:/sbin command -v mount.exfat-fuse >/dev/null ||
    { echo "mkfs.exfat and mount.exfat-fuse are missing (exfatprogs, exfat-fuse)" >&2; exit 1; } ;;
  *) echo "VOLUME is ext4 or exfat-fuse" >&2; exit 1 ;;
esac
export PATH=$PATH:/usr/sbin:/sbin

if [ -z "${IN_NAMESPACE:-}" ]; then
  # The volume is mounted in a namespace of its own, so nothing outside sees it.
  exec unshare -m env IN_NAMESPACE=1 "$0" "$@"
fi
mount --make-rprivate /

scratch=$(mktemp -d)
trap 'umount "$scratch/volume" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/volume" "$scratch/home"
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share

# Seconds in fsync calls before the journal's own write (its temporary file and folder, the last
# two), and the calls counted.
undo_syncs() {
  awk '/fsync\(/ { match($0, /<[0-9.]+>/); t[n++] = substr($0, RSTART + 1, RLENGTH - 2) }
       END { s = 0; for (i = 0; i < n - 2; i++) s += t[i]; printf "%.3f s in %d fsyncs", s, (n > 2 ? n - 2 : 0) }' "$1"
}

fill() {
  mkdir "$scratch/volume/box"
  (cd "$scratch/volume/box" && for ((i = 0; i < files; i++)); do
     case $((i % 4)) in 0) e=pdf ;; 1) e=jpg ;; 2) e=zip ;; *) e=mp3 ;; esac
     echo x > "file$i.$e"
   done && touch -d '2 days ago' ./*)
}

mount_volume() {
  if [ "$volume" = ext4 ]; then
    mkfs.ext4 -q -F "$scratch/volume.img"
    mount -o loop "$scratch/volume.img" "$scratch/volume"
    fill
  else
    cp --sparse=always "$scratch/filled.img" "$scratch/volume.img"
    mount -t exfat-fuse -o loop "$scratch/volume.img" "$scratch/volume"
  fi
}

if [ "$volume" = ext4 ]; then
  truncate -s 1G "$scratch/volume.img"
else
  truncate -s 1G "$scratch/filled.img"
  mkfs.exfat -c 4096 "$scratch/filled.img" > /dev/null
  mount -t exfat-fuse -o loop "$scratch/filled.img" "$scratch/volume"
  fill
  umount "$scratch/volume"
fi

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

round() {
  local label=$1 organize=$2
  mount_volume
  sync
  local plan run undo
  plan=$(seconds "$organize" plan "$scratch/volume/box" --min-age 0)
  run=$(seconds "$organize" run "$scratch/volume/box" --min-age 0 --force)
  sync
  undo=$(seconds strace -f --seccomp-bpf -e trace=fsync -T -o "$scratch/undo.trace" \
    "$organize" undo "$scratch/volume/box")
  printf '%-8s plan %6.2f s   organize %6.2f s   undo %6.2f s   (%s)\n' "$label" "$plan" "$run" "$undo" \
    "$(undo_syncs "$scratch/undo.trace")"
  umount "$scratch/volume"
  rm -rf "$scratch/home/.local"
}

echo "$files files on $volume, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 0; r < runs; r++)); do
  round now "$tool"
  [ -z "${OLD:-}" ] || round old "$OLD"
done
