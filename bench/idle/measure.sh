#!/bin/sh
# SPDX-License-Identifier: MIT
# Inside bench/idle/run.sh's D-Bus session and virtual display: a keyring
# of the run's own, then the measurement.
set -eu
printf %s bench | gnome-keyring-daemon --replace --unlock --components=secrets >/dev/null 2>&1
sleep 1
exec /usr/bin/python3 "$(dirname "$0")/measure.py"
