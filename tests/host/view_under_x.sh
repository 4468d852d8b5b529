#!/usr/bin/env bash
# vistrel view under Xvfb, driven by xdotool: the window is titled with the file's name, shows the file through
# a test engine, uses no processor time while idle, and Ctrl+Q ends it with status 0. With no display the
# command says so and exits 1.
# usage: view_under_x.sh VISTREL MODULE_DIR TEST_MODULE_DIR
set -uo pipefail
for argument in "$@"; do
  case $argument in -*) echo "usage: $0 VISTREL MODULE_DIR TEST_MODULE_DIR" >&2; exit 2 ;; esac  # no options
done
vistrel=$(realpath "$1") modules=$(realpath "$2") test_modules=$(realpath "$3")

skip() { if [ -n "${CI:-}" ]; then echo "FAIL: $1 (needed under CI)"; exit 1; fi; echo "SKIP: $1"; exit 0; }
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v xdotool >/dev/null || skip "xdotool is not installed"

work=$(mktemp -d)
server=
viewer=
cleanup() {
  [ -n "$viewer" ] && kill "$viewer" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $1"; exit 1; }

mkdir "$work/lib"
for f in "$modules"/*; do
  case "$f" in *.CA) ;; *) ln -s "$f" "$work/lib/" ;; esac
done
ln -s "$test_modules/QE70TEST.DLL" "$work/lib/"
printf 'Shown under X by the view window\r\n' > "$work/shown.txt"
export VISTREL_MODULE_DIR="$work/lib/" XDG_CONFIG_HOME="$work/config"

out=$(env -u DISPLAY "$vistrel" view "$work/shown.txt" 2>&1); status=$?
[ "$status" -eq 1 ] || fail "with no display the status is $status"
case "$out" in *"no display"*) ;; *) fail "with no display it said: $out" ;; esac

# A display number of our own, clear of the ones other tests choose; a server that cannot take it (another
# took it first) is tried again elsewhere, and a busy machine gets time to start it.
ready=
for _ in $(seq 5); do
  for _ in $(seq 20); do
    number=$((500 + RANDOM % 400))
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
  done
  display=":$number"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  server=$!
  export DISPLAY=$display
  for _ in $(seq 200); do
    kill -0 "$server" 2>/dev/null || break
    if xdotool getmouselocation >/dev/null 2>&1; then ready=1; break; fi
    sleep 0.1
  done
  [ -n "$ready" ] && break
  kill "$server" 2>/dev/null
done
[ -n "$ready" ] || fail "Xvfb did not start"

"$vistrel" view "$work/shown.txt" &
viewer=$!
window=$(timeout 15 xdotool search --sync --name "shown.txt" | head -1)
[ -n "$window" ] || fail "no window titled with the file's name"

sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$viewer/stat"; }
before=$(ticks); sleep 2; after=$(ticks)
[ $((after - before)) -le 2 ] || fail "an idle window used $((after - before)) clock ticks in 2 s"

if [ -n "${VISTREL_SCREENSHOT:-}" ] && command -v import >/dev/null; then
  import -display "$display" -window "$window" "$VISTREL_SCREENSHOT" 2>/dev/null
fi

xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window"

# The View menu holds the view window's own option commands: its clipboard command, for an engine without
# clipboard options, says so in a message box.
xdotool key --window "$window" alt+v c
box=$(timeout 10 xdotool search --sync --name "Clipboard options" | head -1)
[ -n "$box" ] || fail "View > Clipboard... showed no message box"
xdotool windowactivate --sync "$box" >/dev/null 2>&1 || xdotool windowfocus "$box"
xdotool key --window "$box" Return
for _ in $(seq 50); do xdotool search --name "Clipboard options" >/dev/null 2>&1 || break; sleep 0.1; done

xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window"
xdotool key --window "$window" ctrl+q
for _ in $(seq 50); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
kill -0 "$viewer" 2>/dev/null && fail "Ctrl+Q did not close the window"
wait "$viewer"; status=$?; viewer=
[ "$status" -eq 0 ] || fail "closing gave status $status"

# A recognised format that no filter serves is not shown as its bytes: the window shows the view's status, and
# closing it ends with status 1 and a reason that names the format.
printf '\264\114\315\041 a DOS program' > "$work/program.com"
"$vistrel" view "$work/program.com" 2>"$work/program.err" &
viewer=$!
window=$(timeout 15 xdotool search --sync --name "program.com" | head -1)
[ -n "$window" ] || fail "no window for a format without a filter"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window"
xdotool key --window "$window" ctrl+q
for _ in $(seq 50); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
kill -0 "$viewer" 2>/dev/null && fail "Ctrl+Q did not close the window of a format without a filter"
wait "$viewer"; status=$?; viewer=
[ "$status" -eq 1 ] || fail "a format without a filter gave status $status"
grep -q "is not installed (.COM File)" "$work/program.err" || fail "its reason was: $(cat "$work/program.err")"
echo "PASS: vistrel view under X"
