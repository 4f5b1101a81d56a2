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

# The X server answers first. The server of an earlier run on the same display number, still
# shutting down on a loaded machine, can hold the display's socket in the abstract namespace for a
# while, and connections then reach it and are refused: they are tried again until this run's
# server answers (within a minute).
answered=0
for _ in $(seq 1200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK > /dev/null 2>&1; then
        answered=1
        break
    fi
    sleep 0.05
done
if [[ "$answered" != 1 ]]; then
    echo "with-window-manager: the X server of $DISPLAY did not answer within a minute" >&2
    exit 2
fi

# A screen that has a window manager already (a user's desktop) is not the tests' own.
own_screen=1
if xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; then
    own_screen=0
fi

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

# Openbox took a screen that had no window manager, as a user's desktop has one: this is the
# tests' own X server, whose settings they may change for the run (and put back at its end).
if [[ "$own_screen" == 1 ]] && kill -0 "$wm_pid" 2> /dev/null; then
    export GRAVLOW_TESTS_OWN_DISPLAY="$DISPLAY"
fi
status=0
"$@" || status=$?
exit "$status"
