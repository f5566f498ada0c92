#!/bin/sh
# Runs a GUI test program on a virtual X screen (Xvfb) with a window manager
# (openbox), as a user's desktop runs Kestrin: key bindings, title bars and
# the screen's available area are the platform's own, which the offscreen
# platform of the other GUI tests does not have.
#   under_window_manager.sh WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
set -eu
size=$1
shift
exec xvfb-run -a -s "-screen 0 ${size}x24 -nolisten tcp" sh -c '
  openbox >/dev/null 2>&1 &
  # The window manager takes over the screen within a moment; a window
  # mapped before that would be placed without it.
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  exec "$@"' sh "$@"
