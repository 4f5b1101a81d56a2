#!/usr/bin/env bash
# Starts the Standalone app under a private Xvfb and HOME, checks it is still running after a few
# seconds (it did not crash at start-up), then asks it to quit.
set -u
app="$1"
home="$(mktemp -d /tmp/gravlow-standalone-XXXXXX)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

xvfb-run -a -s "-screen 0 1600x1200x24 +extension GLX" bash -c '
    "$0" & pid=$!
    sleep 5
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; echo "Standalone exited early with status $?"; exit 1
    fi
    kill -TERM "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
    kill -KILL "$pid"; echo "Standalone did not quit on SIGTERM"; exit 1
' "$app"
