#!/bin/sh
# SPDX-License-Identifier: MIT
# The NSIS installer under Wine: installs silently (/S) into a fresh prefix,
# checks the folder under Program Files, the Start menu entry and the
# uninstaller; starts the installed client (its window must appear, and it
# registers its link schemes); then uninstalls silently and checks that
# nothing of the program is left: folder, Start menu entry, uninstall
# registration, link schemes.
#
#   scripts/windows/installer-round-trip.sh SETUP_EXE WORK_FOLDER
set -eu

if [ "${HALVEX_WINE_NETNS:-}" != 1 ]; then
  HALVEX_WINE_NETNS=1 exec unshare -n "$0" "$@"
fi
ip link set lo up

SETUP=$(realpath "$1")
WORK=$(realpath -m "$2")
rm -rf "$WORK"
mkdir -p "$WORK"
LOG="$WORK/round-trip.log"
export WINEPREFIX="$WORK/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export QSG_RHI_BACKEND=opengl

display=81
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
trap 'wineserver -k 2> /dev/null || true; kill $xvfb 2> /dev/null || true' EXIT
wineboot -i > "$WORK/wineboot.log" 2>&1

failures=0
check() {
  name=$1
  shift
  if "$@" >> "$LOG" 2>&1; then echo "ok      $name"; else echo "FAILED  $name"; failures=$((failures + 1)); fi
}
absent() { ! test -e "$1"; }
no_key() { ! wine reg query "$1" > /dev/null 2>&1; }
wait_gone() { for _ in $(seq 1 60); do test -e "$1" || return 0; sleep 1; done; return 1; }

C="$WINEPREFIX/drive_c"
INSTALLED="$C/Program Files/Halvex"
MENU="$C/ProgramData/Microsoft/Windows/Start Menu/Programs/Halvex"
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Halvex'

check "silent install (/S)" wine "$SETUP" /S
check "client in Program Files" test -f "$INSTALLED/halvex.exe"
check "core beside it" test -f "$INSTALLED/halvex.dll"
check "Qt's platform plugin and QML modules" test -f "$INSTALLED/plugins/platforms/qwindows.dll" -a -d "$INSTALLED/qml/QtQuick/Controls/Material"
check "uninstaller" test -f "$INSTALLED/Uninstall.exe"
check "Start menu entry" test -f "$MENU/Halvex.lnk"
check "uninstall registration" wine reg query "$UNINSTALL_KEY"
echo "installed: $(du -sh "$INSTALLED" | cut -f1), $(find "$INSTALLED" -type f | wc -l) files" | tee -a "$LOG"

# The installed client, as the Start menu entry starts it.
wine "$INSTALLED/halvex.exe" >> "$WORK/client.log" 2>&1 &
client=$!
appeared() {
  for _ in $(seq 1 60); do
    xdotool search --onlyvisible --name '^Halvex$' > /dev/null 2>&1 && return 0
    sleep 1
  done
  return 1
}
check "installed client's window appears" appeared
sleep 3
check "installed client registers halvex://" wine reg query 'HKCU\Software\Classes\halvex'
kill "$client" 2> /dev/null || true
wineserver -k 2> /dev/null || true

# The uninstaller copies itself away and runs from there: wait for the folder.
check "silent uninstall (/S)" wine "$INSTALLED/Uninstall.exe" /S
check "Program Files folder gone" wait_gone "$INSTALLED"
check "Start menu entry gone" absent "$MENU"
check "uninstall registration gone" no_key "$UNINSTALL_KEY"
check "install registration gone" no_key 'HKLM\Software\Halvex'
check "halvex:// and halvex-login:// gone" sh -c "! wine reg query 'HKCU\\Software\\Classes\\halvex' && ! wine reg query 'HKCU\\Software\\Classes\\halvex-login'"
left=$(find "$C" -iname '*halvex*' -not -path '*/AppData/*' 2> /dev/null || true)
check "no file named halvex outside the user's data" test -z "$left"
[ -z "$left" ] || echo "left: $left" | tee -a "$LOG"
echo "kept (the user's own data): $(find "$C/users" -iname '*halvex*' 2> /dev/null | sed "s|$C/||" | tr '\n' ' ')"

echo "log: $LOG"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
