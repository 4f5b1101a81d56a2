#!/usr/bin/env bash
# Starts the Standalone app as a desktop runs it, on a private X server (xvfb-run) under a window
# manager (tests/support/with-window-manager.sh) and in a private HOME, twice: each time it is up
# once its window is mapped on the screen, then it is asked to quit, the first time as a desktop
# asks (its window closed through the window manager, which sends it WM_DELETE_WINDOW), the second
# time with SIGTERM; it has quit once its process is gone. Every wait runs to one limit for the
# whole test, so generous that only a fault reaches it: on a loaded machine the kernel can take
# minutes to tear a large process down, so the time an exit took is printed, and a slow one passes.
#   usage: standalone-smoke.sh APP DESKTOP_WINDOW_TOOL LIMIT_SECONDS
# (DESKTOP_WINDOW_TOOL is gravlow_desktop_window, tests/host/DesktopWindow.cpp.)
set -u

title="KZR Gravlow"

now_ms() {
    date +%s%3N
}

seconds_since() {
    local ms=$(($(now_ms) - $1))
    printf '%d.%01d' $((ms / 1000)) $((ms % 1000 / 100))
}

# run_once HOW: starts the app, waits for its window, asks it to quit (HOW: close or term) and
# waits until it has gone. Fails with a message when it does not start, ends early, or is still
# there at the limit.
run_once() {
    local how="$1" log="$HOME/standalone-$1.log"
    "$app" > "$log" 2>&1 &
    local pid=$!
    local started
    started=$(now_ms)

    local shown=0
    while (($(now_ms) < deadline_ms)); do
        if "$tool" shown "$title"; then
            shown=1
            break
        fi
        if ! kill -0 "$pid" 2> /dev/null; then
            wait "$pid"
            echo "Standalone exited with status $? before its window showed:"
            cat "$log"
            return 1
        fi
        sleep 0.1
    done
    if [[ "$shown" != 1 ]]; then
        kill -KILL "$pid"
        echo "Standalone showed no window within the limit of $limit s:"
        cat "$log"
        return 1
    fi
    echo "Standalone's window showed after $(seconds_since "$started") s"

    local asked expected
    asked=$(now_ms)
    if [[ "$how" == close ]]; then
        local request=0
        "$tool" close "$title" || request=$?
        if [[ "$request" != 0 ]]; then
            kill -KILL "$pid"
            echo "The window manager could not be asked to close Standalone's window (status $request)"
            return 1
        fi
        what="its window was closed through the window manager"
        expected=0
    else
        kill -TERM "$pid"
        what="SIGTERM"
        expected=$((128 + 15))
    fi

    while kill -0 "$pid" 2> /dev/null; do
        if (($(now_ms) >= deadline_ms)); then
            kill -KILL "$pid"
            echo "Standalone was still running at the limit of $limit s, $(seconds_since "$asked") s after $what:"
            cat "$log"
            return 1
        fi
        sleep 0.1
    done
    local status=0
    wait "$pid" || status=$?
    echo "Standalone quit $(seconds_since "$asked") s after $what, with status $status"
    if [[ "$status" != "$expected" ]]; then
        echo "Standalone should have ended with status $expected:"
        cat "$log"
        return 1
    fi
}

if [[ "${1:-}" == --on-display ]]; then
    # The second stage, on the private X server under the window manager.
    app="$2" tool="$3" limit="$4" deadline_ms="$5"
    run_once close && run_once term
    exit
fi

app="$1" tool="$2" limit="$3"
deadline_ms=$(($(now_ms) + limit * 1000))
home="$(mktemp -d /tmp/gravlow-standalone-XXXXXX)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

here="$(cd "$(dirname "$0")" && pwd)"
# -noreset as for the GUI tests (tests/CMakeLists.txt): no reset between clients to fail a connection.
xvfb-run -a -s "-screen 0 1600x1200x24 +extension GLX -noreset" \
    bash "$here/../support/with-window-manager.sh" \
    bash "$here/standalone-smoke.sh" --on-display "$app" "$tool" "$limit" "$deadline_ms"
