#!/usr/bin/env bash
# A private desktop for the overlay tests: Xvfb on a free display number, openbox, the xcompmgr
# compositor and a session bus. Every process is recorded in DIR and ended by "stop".
#
#   session.sh start DIR          start everything, write DIR/env (DISPLAY, DBUS_SESSION_BUS_ADDRESS)
#   session.sh stop DIR           end everything started in DIR
#   session.sh compositor start|stop DIR
#
# SESSION_SCREEN sets the screen (default 1280x800x24).
set -euo pipefail

stop_pid() { # pidfile
  [ -f "$1" ] || return 0
  local pid
  pid=$(cat "$1")
  rm -f "$1"
  kill "$pid" 2>/dev/null || return 0
  # Gone, or a zombie waiting for whoever adopted it.
  for _ in $(seq 50); do
    case "$(ps -o stat= -p "$pid" 2>/dev/null)" in "" | Z*) return 0 ;; esac
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

start_compositor() { # dir
  (
    # shellcheck disable=SC1091
    source "$1/env"
    exec xcompmgr >"$1/xcompmgr.log" 2>&1
  ) &
  echo $! >"$1/xcompmgr.pid"
}

case "${1:-}" in
start)
  dir=$2
  "$0" stop "$dir" 2>/dev/null || true
  mkdir -p "$dir"
  rm -f "$dir/display"
  # -displayfd picks a free display number and writes it once the server accepts clients.
  Xvfb -displayfd 3 -screen 0 "${SESSION_SCREEN:-1280x800x24}" -nolisten tcp +extension RANDR +extension Composite \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  [ -s "$dir/display" ] || { echo "session: Xvfb did not start" >&2; exit 1; }
  display=":$(tr -d '\n' <"$dir/display")"
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile)
  echo "$bus" | sed -n 2p >"$dir/dbus.pid"
  printf 'DISPLAY=%s\nDBUS_SESSION_BUS_ADDRESS=%s\n' "$display" "$(echo "$bus" | sed -n 1p)" \
    | sed 's/^/export /' >"$dir/env"
  (
    export DISPLAY=$display
    exec openbox --sm-disable >"$dir/openbox.log" 2>&1
  ) &
  echo $! >"$dir/openbox.pid"
  # The window manager is up once it names itself on the root window.
  for _ in $(seq 100); do
    DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  start_compositor "$dir"
  echo "session: $display"
  ;;
stop)
  dir=$2
  for p in xcompmgr openbox dbus xvfb; do stop_pid "$dir/$p.pid"; done
  ;;
compositor)
  dir=$3
  case "$2" in
  start) stop_pid "$dir/xcompmgr.pid"; start_compositor "$dir" ;;
  stop) stop_pid "$dir/xcompmgr.pid" ;;
  esac
  ;;
*)
  echo "usage: session.sh start|stop DIR | compositor start|stop DIR" >&2
  exit 2
  ;;
esac
