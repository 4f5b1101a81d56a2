#!/usr/bin/env bash
# Runs a command on the X server of $DISPLAY (xvfb-run's) under a window manager, openbox, as a
# user's desktop has one: it places, stacks and focuses the windows, and restacking requests go
# through it. Openbox starts first and the command only once openbox manages the screen (it has
# set _NET_SUPPORTING_WM_CHECK on the root window); openbox stops when the command has ended.
# The command's exit status is this script's.
#   usage: xvfb-run -a -s "..." bash tests/support/with-window-manager.sh COMMAND [ARGUMENTS...]
set -euo pipefail

if [[ -z "${DISPLAY:-}" ]]; then
    echo "with-window-manager: no DISPLAY (run it under xvfb-run)" >&2
    exit 2
fi
for tool in openbox xprop; do
    if ! command -v "$tool" > /dev/null; then
        echo "with-window-manager: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 2
    fi
done

# Openbox's own configuration only (the defaults in /etc/xdg), nothing of the user's.
wm_config="$(mktemp -d /tmp/gravlow-openbox-XXXXXX)"
XDG_CONFIG_HOME="$wm_config" XDG_DATA_HOME="$wm_config" openbox --sm-disable > "$wm_config/openbox.log" 2>&1 &
wm_pid=$!

stop_wm() {
    kill "$wm_pid" 2> /dev/null || true
    wait "$wm_pid" 2> /dev/null || true
    rm -rf "$wm_config"
}
trap stop_wm EXIT

# The window manager is ready when the root window names its check window: openbox sets it once
# it has taken the screen (redirecting the windows' requests), before it handles any of them.
ready=0
for _ in $(seq 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; then
        ready=1
        break
    fi
    if ! kill -0 "$wm_pid" 2> /dev/null; then
        break
    fi
    sleep 0.05
done
if [[ "$ready" != 1 ]]; then
    echo "with-window-manager: openbox did not take the screen within 30 s:" >&2
    cat "$wm_config/openbox.log" >&2
    exit 2
fi

# This openbox manages the screen (it names itself on the root window) only when the screen had no
# window manager before, unlike a user's desktop, where it gives up: then this is the tests' own X
# server, whose settings they may change for the run (and put back at its end). Nothing connects
# to the server before openbox: the server resets itself when its last client goes, and a
# connection made meanwhile fails.
for _ in $(seq 600); do
    if xprop -root _OPENBOX_PID 2> /dev/null | grep -q "= $wm_pid\$"; then
        export GRAVLOW_TESTS_OWN_DISPLAY="$DISPLAY"
        break
    fi
    if ! kill -0 "$wm_pid" 2> /dev/null; then
        break
    fi
    sleep 0.05
done
status=0
"$@" || status=$?
exit "$status"
