#!/usr/bin/env bash
# Runs a command with a healthy sshfs share mounted, as a user with a folder of another computer
# has: in a mount namespace of its own (root), an sshd of its own on 127.0.0.1 lending a temporary
# folder to sshfs at $SHARE (printed first). The share answers all along; what a removal elsewhere
# pays for it being mounted is what the command measures, e.g.
#   bench/with-share.sh build/bench/RemovalBench --benchmark_repetitions=5
set -euo pipefail
if [ "$(id -u)" != 0 ]; then
  echo "with-share.sh: mounting needs root" >&2
  exit 2
fi
if [ -z "${WITH_SHARE_INSIDE:-}" ]; then
  exec env WITH_SHARE_INSIDE=1 unshare --mount --propagation private "$0" "$@"
fi
export PATH=/usr/sbin:/sbin:$PATH
dir=$(mktemp -d)
cleanup() {
  fusermount -u "$dir/share" 2>/dev/null || umount -l "$dir/share" 2>/dev/null || true
  [ -f "$dir/sshd.pid" ] && kill "$(cat "$dir/sshd.pid")" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/served" "$dir/share"
# sshd wants its privilege separation folder.
if [ ! -d /run/sshd ]; then
  mount -t tmpfs -o size=1m,mode=755 with-share /run
  mkdir /run/sshd
fi
ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$dir/user_key"
cp "$dir/user_key.pub" "$dir/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AllowUsers $(id -un)
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
Subsystem sftp internal-sftp
EOF
echo "[127.0.0.1]:$port $(cat "$dir/host_key.pub")" >"$dir/known_hosts"
"$(command -v sshd)" -f "$dir/sshd_config" -E "$dir/sshd.log"
for _ in $(seq 200); do
  grep -q "Server listening" "$dir/sshd.log" 2>/dev/null && break
  sleep 0.05
done
sshfs -F /dev/null -p "$port" -o IdentityFile="$dir/user_key" -o IdentitiesOnly=yes -o BatchMode=yes \
  -o StrictHostKeyChecking=yes -o UserKnownHostsFile="$dir/known_hosts" "$(id -un)@127.0.0.1:$dir/served" "$dir/share"
export SHARE="$dir/share"
echo "share: $(grep " $SHARE " /proc/self/mountinfo | sed 's/.* - //')"
"$@"
