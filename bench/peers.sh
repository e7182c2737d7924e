# Shared by the bench scripts that run htop, btop and `top -b` beside the program: sourced, not run.
# The caller sets interval (seconds between refreshes) and calls peers_setup, which makes the
# scratch folder (work) and ends every pid in started and sleepers on exit.

cpu_ticks() { # user + system + waited-for children of PID, clock ticks
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $(( ${12} + ${13} + ${14} + ${15} ))
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peers_cleanup() {
  for pid in "${started[@]}" "${sleepers[@]}"; do kill "$pid" 2>/dev/null || true; done
  command -v tmux >/dev/null && tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}

# A HOME for the peers, so no one's settings are read or written; btop takes its refresh delay
# from its settings file only. A FIFO held open gives `script` an input that never delivers a key
# nor ends. Sets work, tmux_socket, started, sleepers, peer_home, keys and tenths (htop's delay).
peers_setup() {
  work=$(mktemp -d)
  tmux_socket="quillmere-bench-$$"
  started=()
  sleepers=()
  trap peers_cleanup EXIT
  peer_home="$work/peers"
  mkdir -p "$peer_home/.config/btop"
  echo "update_ms = $(awk -v s="$interval" 'BEGIN { printf "%d", s * 1000 }')" >"$peer_home/.config/btop/btop.conf"
  tenths=$(awk -v s="$interval" 'BEGIN { printf "%d", s * 10 }')
  keys="$work/keys"
  mkfifo "$keys"
  exec 9<>"$keys"
}

# Starts a program that needs a terminal, in a fixed-size tmux pane (or under `script`); sets pid
# to the program itself.
in_terminal() { # name command...
  local name=$1; shift
  if command -v tmux >/dev/null; then
    HOME="$peer_home" XDG_CONFIG_HOME="$peer_home/.config" \
      tmux -L "$tmux_socket" -f /dev/null new-session -d -s "$name" -x 200 -y 50 "exec $*"
    pid=$(tmux -L "$tmux_socket" list-panes -t "$name" -F '#{pane_pid}')
  else
    HOME="$peer_home" XDG_CONFIG_HOME="$peer_home/.config" \
      script -qfc "stty rows 50 cols 200; exec $*" /dev/null <"$keys" >/dev/null 2>&1 &
    local shell=$!
    started+=("$shell")
    pid=""
    for _ in $(seq 50); do
      pid=$(cat "/proc/$shell/task/$shell/children" 2>/dev/null | awk '{ print $1 }')
      [ -n "$pid" ] && break
      sleep 0.1
    done
  fi
}
