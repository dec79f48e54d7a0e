#!/bin/sh
# SPDX-License-Identifier: MIT
# The Windows client under Wine, used as a user would: a fresh Wine prefix on
# a virtual display, the account server emulator on 127.0.0.1:8787, sign-in
# with the demo account, connect, a second Wine process asking for the state
# through the single-instance pipe, traffic through the core's SOCKS5
# listener, a restart that keeps the session (Credential Manager), and the
# registry paths the client reads and writes. Pictures of the window go to
# docs/screenshots/windows-*.png unless SHOTS says otherwise.
#
#   scripts/windows-wine-run.sh APP_FOLDER DEVSERVER GRAB_TOOL WORK_FOLDER
#
# scripts/windows-client.sh builds all four and calls this. It runs in a
# network namespace of its own (unshare -n), so port 8787 and the display
# are its own whatever else runs on the machine. Prints one line per check,
# "ok" or "FAILED", and exits 1 when any failed.
set -eu

if [ "${HALVEX_WINE_NETNS:-}" != 1 ]; then
  HALVEX_WINE_NETNS=1 exec unshare -n "$0" "$@"
fi
ip link set lo up

APP=$(realpath "$1")
DEVSERVER=$(realpath "$2")
GRAB=$(realpath "$3")
WORK=$(realpath -m "$4")
SHOTS=${SHOTS:-$(realpath "$(dirname "$0")/../docs/screenshots")}
rm -rf "$WORK"
mkdir -p "$WORK"
LOG="$WORK/session.log"

export WINEPREFIX="$WORK/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's Direct3D 11 rejects Qt's shaders (the window stays blank); Qt
# Quick's OpenGL back end draws through Mesa. Qt logs to stderr, not to the
# debugger output a GUI program gets on Windows.
export QSG_RHI_BACKEND=opengl
export QT_FORCE_STDERR_LOGGING=1

failures=0
check() { # check NAME COMMAND...: runs COMMAND, prints ok or FAILED
  name=$1
  shift
  if "$@" >> "$LOG" 2>&1; then
    echo "ok      $name"
  else
    echo "FAILED  $name"
    failures=$((failures + 1))
  fi
}

# ---- display, emulator, prefix ---------------------------------------------
display=71
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
"$DEVSERVER" --port 8787 --data "$WORK/devserver.json" --quiet > "$WORK/devserver.log" 2>&1 &
devserver=$!
client=""
cleanup() {
  if [ -n "$client" ]; then kill "$client" 2> /dev/null || true; fi
  wineserver -k 2> /dev/null || true
  kill "$devserver" "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT

started=$(date +%s)
wineboot -i > "$WORK/wineboot.log" 2>&1
echo "wine prefix: $(wine --version), $(($(date +%s) - started)) s"

# What the client reads from the registry: a machine id (Windows keeps it
# under SQMClient; a fresh Wine prefix has none) and the light app theme.
MACHINE_ID="{7E1C0F4A-5B2D-4C3E-9A8F-000000000033}"
wine reg add 'HKLM\SOFTWARE\Microsoft\SQMClient' /v MachineId /t REG_SZ /d "$MACHINE_ID" /f /reg:64 >> "$LOG" 2>&1
theme_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
wine reg add "$theme_key" /v AppsUseLightTheme /t REG_DWORD /d 1 /f >> "$LOG" 2>&1

EXE="$APP/halvex.exe"
LOCALAPPDATA_UNIX="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local"

# ---- helpers --------------------------------------------------------------
start_client() {
  wine "$EXE" >> "$WORK/client.log" 2>&1 &
  client=$!
  window=""
  for _ in $(seq 1 60); do
    window=$(xdotool search --onlyvisible --name '^Halvex$' 2> /dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 1
  done
  [ -n "$window" ] || { echo "the client's window did not appear" >> "$LOG"; return 1; }
  sleep 3
}

status() { wine "$EXE" --status 2> /dev/null | tr -d '\r'; }

status_has() { # status_has PATTERN: the --status line matches within 20 s
  for _ in $(seq 1 40); do
    if status | grep -q "$1"; then return 0; fi
    sleep 0.5
  done
  echo "status: $(status)" >> "$LOG"
  return 1
}

shoot() { # shoot NAME: the client's window as $SHOTS/windows-NAME.png
  geometry=$(xdotool getwindowgeometry --shell "$window")
  eval "$geometry"
  "$GRAB" "$SHOTS/windows-$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
}

click() { # click X Y in the window
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 1
}

window_gone() {
  for _ in $(seq 1 30); do
    xdotool search --onlyvisible --name '^Halvex$' > /dev/null 2>&1 || return 0
    sleep 0.5
  done
  return 1
}

# A quit ends the process within a few seconds: the window closing is not
# enough, a process left behind keeps the single-instance pipe and the core.
process_gone() {
  for _ in $(seq 1 10); do
    kill -0 "$client" 2> /dev/null || { client=""; return 0; }
    sleep 0.5
  done
  return 1
}

# --screenshot writes its picture, then the process ends within 5 s.
screenshot_run() {
  picture="$WORK/screenshot-run.png"
  rm -f "$picture"
  wine "$EXE" --screenshot "$(winepath -w "$picture")" >> "$WORK/screenshot-run.log" 2>&1 &
  shooter=$!
  for _ in $(seq 1 120); do
    [ -s "$picture" ] && break
    sleep 0.5
  done
  [ -s "$picture" ] || { echo "--screenshot wrote no picture" >> "$LOG"; kill "$shooter" 2> /dev/null; return 1; }
  for _ in $(seq 1 10); do
    kill -0 "$shooter" 2> /dev/null || return 0
    sleep 0.5
  done
  echo "--screenshot: the process was still running 5 s after its picture" >> "$LOG"
  kill "$shooter" 2> /dev/null
  return 1
}

# ---- the session ------------------------------------------------------------
mkdir -p "$SHOTS"
check "window drawn (login screen)" start_client
check "login screenshot" shoot login
check "second process: --status answers through the pipe" status_has '"running":true'

# Sign in with the demo account: the fields and the button of the login
# card, placed as the 1000 x 640 window lays them out.
click 500 311
xdotool type --delay 40 "demo@halvex.test"
click 480 379
xdotool type --delay 40 "demo-password-1"
xdotool key Return
check "signed in" status_has '"signed_in":true'
sleep 3

wine "$EXE" --connect >> "$LOG" 2>&1 || true
check "connected (--connect from a second process)" status_has '"state":"connected"'
before=$(status | sed -n 's/.*"bytes_down":\([0-9]*\).*/\1/p')
# shellcheck disable=SC2016 # expanded by the inner shell
check "SOCKS5 listener answers (HTTP 200 through it)" \
  sh -c 'test "$(curl -s -o /dev/null -w "%{http_code}" --socks5-hostname 127.0.0.1:10800 http://127.0.0.1:8787/api/v1/public/updates/windows)" = 200'
sleep 2
after=$(status | sed -n 's/.*"bytes_down":\([0-9]*\).*/\1/p')
check "counters moved ($before -> $after bytes down)" test "${after:-0}" -gt "${before:-0}"
sleep 2
check "connected screenshot" shoot connected

# Settings, from the side bar.
click 82 247
sleep 2
check "settings screenshot" shoot settings
# "Start with system" writes the Run key (through the core).
click 931 287
sleep 2
check "autostart in HKCU\\...\\Run (\"Start with system\")" \
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Halvex
click 931 287
sleep 2
check "autostart removed again" sh -c "! wine reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' /v Halvex"
# A dialog: the theme picker, near the end of the page.
xdotool mousemove --window "$window" 600 400 click --repeat 40 --delay 30 5
sleep 2
click 600 51
sleep 2
check "dialog screenshot (theme picker)" shoot dialog
xdotool key Escape
sleep 1

check "halvex:// registered under HKCU" wine reg query 'HKCU\Software\Classes\halvex\shell\open\command'
check "halvex-login:// registered under HKCU" wine reg query 'HKCU\Software\Classes\halvex-login\shell\open\command'
check "machine id read from the registry" grep -q "$MACHINE_ID" "$WORK/devserver.json"
check "core log under %LOCALAPPDATA%\\halvex" test -s "$LOCALAPPDATA_UNIX/halvex/halvex.log"

# The app theme followed at run time, on the connect screen.
click 82 91
wine reg add "$theme_key" /v AppsUseLightTheme /t REG_DWORD /d 0 /f >> "$LOG" 2>&1
sleep 6
check "dark theme screenshot (AppsUseLightTheme = 0)" shoot connected-dark
wine reg add "$theme_key" /v AppsUseLightTheme /t REG_DWORD /d 1 /f >> "$LOG" 2>&1
sleep 6

# Ctrl+Q (typed into the window, which has the keyboard after a click on
# an empty spot of its side bar).
click 100 600
xdotool key ctrl+q
check "Ctrl+Q closes the window" window_gone
check "Ctrl+Q ends the process within 5 s" process_gone
if [ -n "$client" ]; then
  kill "$client" 2> /dev/null || true
  wineserver -k 2> /dev/null || true
  wineserver -p
fi
check "restart" start_client
check "session kept across the restart (Credential Manager)" status_has '"signed_in":true'

check "--screenshot saves its picture and ends within 5 s" screenshot_run

echo "log: $LOG"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
