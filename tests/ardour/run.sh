#!/usr/bin/env bash
# The built VST3 and LV2 in a real DAW: Debian's Ardour 7, headless (ardour7-lua, its Dummy
# backend), as a user would use them. Creates a session with both formats, reads what Ardour
# sees (parameters, latency), renders a test signal through each format with Ardour's exporter,
# saves and reopens the values, opens snapshots whose saved plug-in states lie about their sizes,
# and checks the audio and every Ardour process's exit (analyze.py).
#
#   bash tests/ardour/run.sh VST3_BUNDLE LV2_BUNDLE     exit 0 = every check held
#
# Works in $ARDOUR_CHECK_DIR, else in a new temporary folder (printed). Needs the `ardour`
# package and python3; no sound hardware, no jackd. Two to three minutes.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 2 ] || { echo "usage: run.sh VST3_BUNDLE LV2_BUNDLE"; exit 2; }
vst3="$(cd "$1" && pwd)" && lv2="$(cd "$2" && pwd)" || { echo "plug-in bundles not found"; exit 2; }
for program in /usr/bin/ardour7-lua /usr/lib/ardour7/ardour-vst3-scanner python3; do
    command -v "$program" > /dev/null || { echo "missing $program (apt-get install ardour python3)"; exit 2; }
done

root="${ARDOUR_CHECK_DIR:-$(mktemp -d /tmp/gravlow-ardour-XXXXXX)}"
mkdir -p "$root"
echo "work folder: $root"
export HOME="$root/home"   # private HOME: Ardour's configuration, caches and the plug-ins
work="$root/work"
export DAWCHECK_SESSION="$work/session" DAWCHECK_OUT="$work/export" DAWCHECK_LUA="$here/lua"

# Ardour 7.3's AVX-512 mixing routine (x86_avx512f_mix_buffers_no_gain) writes 16 bytes past the
# end of its destination when source and destination sit 16 and 48 bytes past a 64-byte boundary
# (either way round), whatever the length. Its exporter mixes the master's port buffers into a
# buffer of its own with it, so on a CPU with AVX-512 an export overwrites the header of the next
# heap block whenever the heap puts the two buffers that way: glibc aborts ("free(): invalid next
# size", "corrupted size vs. prev_size", "double free or corruption"), with or without a plug-in in
# the session. Ardour's own override of the CPU features it detects (ARDOUR_FPU_FLAGS:
# flush-to-zero 1, denormals-are-zero 2, SSE 4, SSE2 8, AVX 16, FMA 64, AVX-512F 128) keeps it on
# its AVX and FMA routines, which stay inside their buffers.
if [ -z "${ARDOUR_FPU_FLAGS:-}" ]; then
    cpu="$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null)"
    fpu=0
    for feature in sse:5 sse2:10 avx:16 fma:64; do
        [[ " $cpu " == *" ${feature%:*} "* ]] && fpu=$((fpu | ${feature#*:}))
    done
    export ARDOUR_FPU_FLAGS="$fpu"
fi
echo "ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS"

# A fresh HOME with the bundles (cp -a keeps their times: Ardour's VST3 cache must be newer than
# the module, and its scanner stamps whole seconds), Ardour's configuration (the Dummy backend is
# hidden otherwise), the test-signal generator and a 32-bit float WAV export preset.
rm -rf "$HOME" "$work"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.config/ardour7/scripts" "$HOME/.config/ardour7/export" "$DAWCHECK_OUT"
cp -a "$vst3" "$HOME/.vst3/"
cp -a "$lv2" "$HOME/.lv2/"
cp "$here/config/config" "$HOME/.config/ardour7/config"
cp "$here/config/dawcheck_testsig.lua" "$HOME/.config/ardour7/scripts/"
cp "$here/config/dawcheck-f32.preset" "$HOME/.config/ardour7/export/"

# ardour7-lua finds VST3 plug-ins only in the cache that Ardour's scanner writes.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f \
    "$HOME/.vst3/$(basename "$vst3")" > "$work/vst3-scan.log" 2>&1
echo "vst3-scanner exit $?"

job () { # job NAME [VAR=value ...]: one Ardour process each; its exit code goes into its log
    local name="$1"; shift
    env JOB="$name" "$@" ardour7-lua "$here/lua/render.lua" > "$work/$name.log" 2>&1 &
    local pid=$! waited=0 rc
    while kill -0 $pid 2> /dev/null && [ $waited -lt 300 ]; do sleep 1; waited=$((waited + 1)); done
    if kill -0 $pid 2> /dev/null; then # hung: every thread's stack into the log, then the end
        echo "== hung after ${waited} s; the threads:" >> "$work/$name.log"
        command -v gdb > /dev/null && timeout 120 gdb -p $pid -batch -ex 'thread apply all bt' >> "$work/$name.log" 2>&1
        kill -9 $pid 2> /dev/null
        wait $pid 2> /dev/null
        rc=124
    else
        wait $pid
        rc=$?
    fi
    echo "RESULT ${name}_rc $rc" >> "$work/$name.log"
    echo "  $name: ardour7-lua exit $rc"
}

echo "== session: both formats, parameters, latency, test signal"
timeout 600 ardour7-lua "$here/lua/build.lua" > "$work/build.log" 2>&1
echo "RESULT build_rc $?" >> "$work/build.log"
tail -1 "$work/build.log"
echo "== exports: dry, Min. and Mix. Phase, latency compensation forced off"
job dry            KEEP=dry
job vst3_min       KEEP=vst3 PHASE=0
job vst3_mix       KEEP=vst3 PHASE=1
job vst3_mix_nopdc KEEP=vst3 PHASE=1 NOPDC=1
job lv2_min        KEEP=lv2  PHASE=0
job lv2_mix        KEEP=lv2  PHASE=1
echo "== four exports in one process, Mix. Phase"
job vst3_mix_repeat KEEP=vst3 PHASE=1 REPEAT=4
job lv2_mix_repeat  KEEP=lv2  PHASE=1 REPEAT=4
echo "== state: Frequency 33 Hz, Slope 0.25, Mix. Phase saved; reopened in a new process"
f33=$(python3 -c 'import math; print(math.log10(33 / 5))')
for format in vst3 lv2; do
    job ${format}_saved_before KEEP=$format FREQUENCY=$f33 SLOPE=0.25 PHASE=1 SAVEAS=${format}state
    job ${format}_saved_after  KEEP=$format SNAP=${format}state READBACK=1
done
echo "== hostile saved states: the VST3's trailer and the LV2's size prefix lie; opened with defaults"
python3 "$here/hostile_session.py" "$DAWCHECK_SESSION" > "$work/hostile_session.log" 2>&1
maker_files () { find "$HOME/.config/Morvelt Labs" -type f -exec sha256sum {} + 2> /dev/null | sort; }
files_before="$(maker_files)"
job vst3_hostile KEEP=vst3 SNAP=hostile_vst3 READBACK=1 READBACK_LATENCY=0
job lv2_hostile  KEEP=lv2  SNAP=hostile_lv2  READBACK=1 READBACK_LATENCY=0
[ "$(maker_files)" = "$files_before" ] && same=true || same=false
echo "RESULT hostile_user_files_unchanged $same" >> "$work/hostile_session.log"
PYTHONDONTWRITEBYTECODE=1 python3 "$here/analyze.py" "$work"
rc=$?
if [ $rc -eq 0 ]; then echo "Ardour check passed"; else echo "Ardour check FAILED (the FAIL lines above; logs, session and exports in $work)"; fi
exit $rc
