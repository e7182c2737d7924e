#!/usr/bin/env bash
# The real program as a user runs it, beside htop, btop and `top -b`, all in the same rounds on the
# same machine: hidden in the tray, with the window open on the overview, and with the popover
# open, each on a private Xvfb display (the tray ones beside a tray host, trayer) with its own
# HOME, settings and history. Prints CPU seconds per minute, CPU per refresh, resident memory
# (RSS and PSS) and the medians of the paired ratios (program / peer, taken round by round), at
# today's process count and again with EXTRA sleeping processes; then the time from launch to
# the first painted window; and, when asked, the RSS slope over a long run.
#
# Usage: bench/whole-program.sh [BUILD_DIR]
#   RUNS (3)             rounds per scenario; every program runs in every round, at once
#   SECONDS_PER_RUN (60) measured seconds of a round, after WARMUP (20) seconds of start-up
#   INTERVAL (2)         the peers' refresh, in seconds; the program's window interval is 2 s and its
#                        hidden one 5 s (its defaults)
#   EXTRA (1000)         sleeping processes added for the second scenario; 0 skips it
#   STARTUP_RUNS (7)     launches timed to the first painted window; 0 skips them
#   SLOPE_MINUTES (0)    a long run of the program (window open, and in the tray) beside htop and
#                        btop, RSS sampled every 30 s; the slope is fitted after SLOPE_WARMUP (5)
#                        minutes. 30 gives a slope steady enough to tell a leak from noise.
#   ONLY (all)           "rounds", "startup" or "slope": one part alone
#   APP                  the program to measure (default BUILD_DIR/Quillmere/quillmere)
#   PAGE (overview)      the page the window opens on ("processes", "storage", …)
#   OLD                  another build of the program: its window runs in the same rounds on the
#                        same page, started first in every other round, and "window / old" is
#                        its paired ratio
#   PEERS (htop btop top) the peers to run beside it; "" runs none
#   SHOWN (tray window popover) the program's forms to run
#
# CPU is user + system time from /proc/PID/stat (waited-for children included). The machine's
# load changes every figure: the ratios, taken between programs that ran side by side, move
# least; the load average is printed with them. Nothing is installed: a missing peer or tool is
# skipped with a note. Every process started here is ended by its pid on exit.
set -euo pipefail

build=${1:-build}
runs=${RUNS:-3}
seconds=${SECONDS_PER_RUN:-60}
warmup=${WARMUP:-20}
interval=${INTERVAL:-2}
extra=${EXTRA:-1000}
startup_runs=${STARTUP_RUNS:-7}
slope_minutes=${SLOPE_MINUTES:-0}
slope_warmup=${SLOPE_WARMUP:-5}
only=${ONLY:-all}
page_args=()
[ -z "${PAGE:-}" ] || page_args=(--page "$PAGE")

app=$(realpath "${APP:-$build/Quillmere/quillmere}")
old=${OLD:+$(realpath "$OLD")}
[ -z "$old" ] || [ -x "$old" ] || { echo "missing $OLD" >&2; exit 1; }
timer=$(realpath "$build/bench/first-frame-timer" 2>/dev/null || true)
[ -x "$app" ] || { echo "missing $app: build the project first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is needed" >&2; exit 1; }

hz=$(getconf CLK_TCK)
# shellcheck source=bench/peers.sh
. "$(dirname "$0")/peers.sh"
peers_setup

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
pss_kb() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

# A private X display; sets display_number and display_pid (called in this shell, not in $(...),
# so that its server is ended on exit).
new_display() {
  local n=90
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  Xvfb :$n -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
  display_pid=$!
  started+=("$display_pid")
  for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.05; done
  display_number=$n
}

# A HOME of its own, onboarded (no welcome sheet), with settings and history inside it.
new_home() { # name
  local home="$work/$1"
  rm -rf "$home"
  mkdir -p "$home/config/Quillmere" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '[General]\nhasOnboarded=true\n' >"$home/config/Quillmere/Quillmere.conf"
  echo "$home"
}

# Starts the program (or, with `program`, that build of it); sets pid.
start_app() { # home display args...
  local home=$1 display=$2; shift 2
  env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
    "${program:-$app}" "$@" >"$home/log" 2>&1 &
  pid=$!
}

# trayer on a display: the tray host the program's status item docks in.
start_tray() { # display
  DISPLAY=":$1" trayer --edge top --align right --widthtype request --height 28 --transparent false \
    --tint 0xdddddd >/dev/null 2>&1 &
  started+=($!)
}

# Clicks the program's item docked in trayer, which opens the popover. The click is sent to the
# item's window itself: trayer may place an item outside the part of its socket that shows.
open_popover() { # display
  local item
  item=$(DISPLAY=":$1" xwininfo -root -tree 2>/dev/null | awk '/\("[^"]*" "Quillmere"\)/ { print $1; exit }')
  [ -n "$item" ] || return 1
  DISPLAY=":$1" xdotool click --window "$item" 1
  sleep 1
  # The popover: a window of the program's class at least 300 points wide.
  DISPLAY=":$1" xwininfo -root -tree 2>/dev/null |
    awk '/\("[^"]*" "Quillmere"\)/ { split($(NF-1), g, /[x+]/); if (g[1] >= 300) found = 1 } END { exit !found }'
}

have_popover_tools=1
command -v trayer >/dev/null && command -v xdotool >/dev/null && command -v xwininfo >/dev/null || have_popover_tools=0

read -ra apps <<<"${SHOWN-tray window popover}"
if [ $have_popover_tools = 0 ]; then
  echo "note: trayer, xdotool or xwininfo missing: tray and popover skipped"
  for i in "${!apps[@]}"; do [ "${apps[$i]}" = window ] || unset "apps[$i]"; done
fi
peers=()
for peer in ${PEERS-htop btop top}; do
  if command -v "$peer" >/dev/null; then peers+=("$peer"); else echo "note: $peer not installed, skipped"; fi
done
[ -z "$old" ] || peers+=("old")
refreshes_per_minute() { # program
  case $1 in
    tray) awk 'BEGIN { print 60 / 5 }' ;;
    window | popover | old) awk 'BEGIN { print 60 / 2 }' ;;
    *) awk -v s="$interval" 'BEGIN { print 60 / s }' ;;
  esac
}

declare -A display=()
setup_displays() {
  local names=("${apps[@]}")
  [ -z "$old" ] || names+=("old")
  for name in "${names[@]}"; do
    new_display
    display[$name]=$display_number
    [ "$name" = window ] || [ "$name" = old ] || start_tray "${display[$name]}"
  done
  sleep 1
}

start_program() { # name; sets pid
  case $1 in
    tray) start_app "$(new_home tray)" "${display[tray]}" --background ;;
    window) start_app "$(new_home window)" "${display[window]}" "${page_args[@]}" ;;
    old) program=$old start_app "$(new_home old)" "${display[old]}" "${page_args[@]}" ;;
    popover) start_app "$(new_home popover)" "${display[popover]}" --background ;;
    htop) in_terminal htop htop -d "$tenths" ;;
    btop) in_terminal btop btop ;;
    top) HOME="$peer_home" top -b -d "$interval" >/dev/null 2>&1 & pid=$! ;;
  esac
}

rounds() { # label
  local label=$1 round name
  declare -A cpu=() rss=() pss=()
  local loads=() counts=()
  for round in $(seq "$runs"); do
    declare -A pids=() before=()
    local order=("${apps[@]}" "${peers[@]}")
    # The earlier build goes first in every other round, so neither build always starts second.
    [ -n "$old" ] && [ $((round % 2)) = 0 ] && order=("old" "${apps[@]}" "${peers[@]/old/}")
    for name in "${order[@]}"; do
      [ -n "$name" ] || continue
      start_program "$name"
      started+=("$pid")
      pids[$name]=$pid
    done
    if [ -n "${pids[popover]:-}" ]; then
      sleep 4
      open_popover "${display[popover]}" || echo "note: the popover did not open in round $round" >&2
    fi
    sleep "$warmup"
    for name in "${!pids[@]}"; do before[$name]=$(cpu_ticks "${pids[$name]}" || echo x); done
    loads+=("$(cut -d' ' -f1 /proc/loadavg)")
    sleep "$seconds"
    local listed=(/proc/[0-9]*)
    counts+=("${#listed[@]}")
    for name in "${!pids[@]}"; do
      local p=${pids[$name]} after
      after=$(cpu_ticks "$p" || echo x)
      if [ "$after" = x ] || [ "${before[$name]}" = x ]; then
        echo "note: $name ended early in round $round" >&2
        cpu[$name]+="x "
        continue
      fi
      cpu[$name]+="$(awk -v a="$after" -v b="${before[$name]}" -v hz="$hz" -v s="$seconds" \
        'BEGIN { printf "%.3f", (a - b) / hz * 60 / s }') "
      rss[$name]+="$(rss_kb "$p") "
      pss[$name]+="$(pss_kb "$p") "
      kill "$p" 2>/dev/null || true
    done
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  done

  echo
  echo "$label: about $(printf '%s\n' "${counts[@]}" | median) processes; load average (1 min) $(printf '%s\n' "${loads[@]}" | median); $runs rounds of $seconds s; peers refresh every $interval s"
  printf '%-10s %10s %12s %9s %9s   %s\n' program "CPU s/min" "ms/refresh" "RSS MB" "PSS MB" "CPU s/min by round"
  declare -A med=()
  for name in "${apps[@]}" "${peers[@]}"; do
    [ -n "${cpu[$name]:-}" ] || continue
    med[$name]=$(tr ' ' '\n' <<<"${cpu[$name]}" | grep -v '^x$' | grep . | median)
    local mb pmb per
    mb=$(tr ' ' '\n' <<<"${rss[$name]:-}" | grep . | median | awk '{ printf "%.1f", $1 / 1024 }')
    pmb=$(tr ' ' '\n' <<<"${pss[$name]:-}" | grep . | median | awk '{ printf "%.1f", $1 / 1024 }')
    per=$(awk -v c="${med[$name]}" -v r="$(refreshes_per_minute "$name")" 'BEGIN { printf "%.1f", c * 1000 / r }')
    printf '%-10s %10.3f %12s %9s %9s   %s\n' "$name" "${med[$name]}" "$per" "$mb" "$pmb" "${cpu[$name]}"
  done
  [ ${#peers[@]} -gt 0 ] || return 0
  # Paired ratios: round by round, then their median.
  for name in "${apps[@]}"; do
    local line="$name / " peer
    for peer in "${peers[@]}"; do
      local a=(${cpu[$name]:-}) b=(${cpu[$peer]:-}) ratios=() i
      for i in "${!a[@]}"; do
        [ "${a[$i]}" = x ] || [ "${b[$i]:-x}" = x ] && continue
        ratios+=("$(awk -v x="${a[$i]}" -v y="${b[$i]}" 'BEGIN { if (y > 0) printf "%.3f", x / y }')")
      done
      line+="$peer $(printf '%s\n' "${ratios[@]}" | grep . | median | awk '{ printf "%.2f", $1 }')   "
      [ "$peer" = old ] && line+="(by round: ${ratios[*]})   "
    done
    echo "$line"
  done
  local line="per refresh, window / " peer
  for peer in "${peers[@]}"; do
    [ -n "${med[$peer]:-}" ] && [ -n "${med[window]:-}" ] || continue
    line+="$peer $(awk -v a="${med[window]}" -v b="${med[$peer]}" -v ra="$(refreshes_per_minute window)" \
      -v rb="$(refreshes_per_minute "$peer")" 'BEGIN { if (b > 0) printf "%.2f", (a / ra) / (b / rb) }')   "
  done
  echo "$line"
}

startup() {
  [ -x "$timer" ] || { echo "note: $build/bench/first-frame-timer missing (scripts/bench builds it): start-up not timed"; return; }
  local painted=() mapped=() i n home out
  for i in $(seq "$startup_runs"); do
    new_display
    n=$display_number
    home=$(new_home "startup")
    # A second launch on the same HOME: settings and history exist, as they do for a user.
    out=$(env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
      XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" DISPLAY=":$n" QT_QPA_PLATFORM=xcb \
      "$timer" -- "$app" 2>>"$home/log" | tail -1) || true
    if [[ $out == mapped* ]]; then
      mapped+=("$(awk '{ print $2 }' <<<"$out")")
      painted+=("$(awk '{ print $4 }' <<<"$out")")
    else
      echo "note: start-up run $i gave no frame" >&2
    fi
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
  done
  echo
  echo "start-up (launch to first painted window, Xvfb, no tray host): $startup_runs launches; load average $(cut -d' ' -f1 /proc/loadavg)"
  echo "  first window mapped: median $(printf '%s\n' "${mapped[@]}" | median) ms   (${mapped[*]})"
  echo "  first painted frame: median $(printf '%s\n' "${painted[@]}" | median) ms   (${painted[*]})"
}

# Least-squares slope (kB per minute) and range (kB) of "minute kB" lines after the warm-up.
fit() {
  awk -v w="$slope_warmup" '$1 >= w { n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2;
      if (n == 1 || $2 < lo) lo = $2; if (n == 1 || $2 > hi) hi = $2 }
    END { if (n < 2) { print "nan nan"; exit } d = n * sxx - sx * sx;
      printf "%.1f %.0f\n", d ? (n * sxy - sx * sy) / d : 0, hi - lo }'
}

slope() {
  [ "$slope_minutes" -gt 0 ] || return 0
  local names=("window") name samples
  for name in "${peers[@]}"; do [ "$name" = top ] || names+=("$name"); done
  [ $have_popover_tools = 1 ] && names+=("tray")
  declare -A pids=()
  setup_displays
  for name in "${names[@]}"; do
    start_program "$name"
    started+=("$pid")
    pids[$name]=$pid
  done
  samples=$((slope_minutes * 2))
  for i in $(seq 0 "$samples"); do
    for name in "${!pids[@]}"; do
      echo "$(awk -v i="$i" 'BEGIN { print i / 2 }') $(rss_kb "${pids[$name]}")" >>"$work/slope-$name"
    done
    [ "$i" -lt "$samples" ] && sleep 30
  done
  echo
  echo "RSS over $slope_minutes minutes (sampled every 30 s; fitted from minute $slope_warmup); load average $(cut -d' ' -f1 /proc/loadavg)"
  printf '%-10s %12s %12s %14s %14s\n' program "start MB" "end MB" "slope kB/min" "range kB"
  for name in "${!pids[@]}"; do
    local first last fitted
    first=$(awk -v w="$slope_warmup" '$1 >= w { printf "%.1f", $2 / 1024; exit }' "$work/slope-$name")
    last=$(tail -1 "$work/slope-$name" | awk '{ printf "%.1f", $2 / 1024 }')
    fitted=$(fit <"$work/slope-$name")
    printf '%-10s %12s %12s %14s %14s\n' "$name" "$first" "$last" $fitted
    kill "${pids[$name]}" 2>/dev/null || true
  done
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
}

echo "$(uptime)"
if [ "$only" = all ] || [ "$only" = rounds ]; then
  setup_displays
  rounds "today's processes"
  if [ "$extra" -gt 0 ]; then
    for _ in $(seq "$extra"); do
      sleep 100000 &
      sleepers+=($!)
    done
    sleep 11 # past the age at which a young process is watched for its move into an app's unit
    rounds "with $extra extra sleeping processes"
    for pid in "${sleepers[@]}"; do kill "$pid" 2>/dev/null || true; done
    sleepers=()
  fi
fi
if [ "$only" = all ] || [ "$only" = startup ]; then [ "$startup_runs" -gt 0 ] && startup; fi
if [ "$only" = all ] || [ "$only" = slope ]; then slope; fi
