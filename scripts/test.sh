#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tests:
#   1. the optimised build: unit tests, GUI tests under xvfb-run and a window manager (openbox,
#      tests/support/with-window-manager.sh), real-host plug-in tests, each test executable once
#      more with its cases in a shuffled order, and the built VST3 and LV2 in a headless Ardour
#      (tests/ardour/; GRAVLOW_ARDOUR=0 skips it);
#   2. the unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer, linked against
#      the JUCE modules of the optimised build (only our code is instrumented);
#   3. the framework's, the engine's and the editor's threading tests (named *Threading*) with
#      ThreadSanitizer, in a build of their own with JUCE instrumented too. GRAVLOW_TSAN=0 skips it.
# The trees of 2 and 3 build in the background while 1 runs (scripts/build-sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs="$(nproc)"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Hits across build folders and clones: paths below the checkout are hashed relative to it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

echo "== optimised build"
# With the plug-in: its VST3, LV2 and Standalone targets and the real-host tests ("plugin.*").
# Line tables only (-g1), as in the sanitizer trees: backtraces and debuggers still name function,
# file and line, and full debug information takes about a third longer to compile.
line_tables="-O2 -g1 -DNDEBUG"
# Each test executable runs as two halves, each half's cases in one process (GRAVLOW_TEST_EACH_CASE).
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVLOW_BUILD_PLUGIN=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$line_tables" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$line_tables" \
    -DGRAVLOW_TEST_EACH_CASE=OFF
cmake --build build/release -j "$jobs"

# The sanitizer trees build in the background at the lowest priority while the optimised tree's
# tests run (many of them wait on windows, threads or Ardour and leave cores idle); each build's
# output goes to its log and is shown when it fails. The ThreadSanitizer tree starts once the
# AddressSanitizer one is built, whose tests come first.
mkdir -p build
sanitizer_build() {
    local kind="$1"
    if ! nice -n 19 bash scripts/build-sanitizers.sh "$kind" > "build/sanitizer-$kind.log" 2>&1; then
        echo "== FAILED: the $kind sanitizer build"
        cat "build/sanitizer-$kind.log"
        return 1
    fi
}
tsan="${GRAVLOW_TSAN:-1}"
sanitizer_build address &
asan_build=$!
if [[ "$tsan" == 1 ]]; then
    (while kill -0 "$asan_build" 2> /dev/null; do sleep 1; done; sanitizer_build thread) &
    tsan_build=$!
fi
# A failing stage stops the background builds too, with the compilers under them.
kill_tree() {
    local child
    for child in $(pgrep -P "$1" || true); do
        kill_tree "$child"
    done
    kill "$1" 2> /dev/null || true
}
stop_background_builds() {
    local pid
    for pid in $(jobs -p); do
        kill_tree "$pid"
    done
}
trap stop_background_builds EXIT

(cd build/release && ctest --output-on-failure -j "$jobs" -E '\.gui($|\.)' -LE shuffled)
# The engine's kernel sets: no code shared between their instruction-set objects (compiled
# without optimisation), and the engine's tests on emulated processors without AVX-512. The
# emulation is slow (on 2 loaded cores the AVX2 processor's run took over 30 minutes), so it runs
# in the background beside the GUI, shuffled and real-DAW stages, which leave cores idle; its
# report follows them.
echo "== kernel sets: symbols of the instruction-set objects"
bash scripts/check-kernel-symbols.sh
echo "== emulated processors: the engine's tests start in the background (build/emulated-cpus.log)"
bash scripts/test-emulated-cpus.sh build/release/tests/gravlow_engine_tests > build/emulated-cpus.log 2>&1 &
emulated_run=$!
# The GUI tests (the "*.gui" executables and the real-host editor sessions "plugin.gui.*") drive
# real windows on an X server under a window manager (openbox, started beside it by
# tests/support/with-window-manager.sh), one at a time; each runs once, and a failure fails the stage.
(cd build/release && ctest --output-on-failure -R '\.gui($|\.)' -LE shuffled)

# Each test executable once more ("*.shuffled"), all its cases in one process in a shuffled order:
# a case that passes or fails only after another one shows here. The seed (GRAVLOW_SHUFFLE_SEED,
# else a random one) is printed; GTEST_RANDOM_SEED=<seed> ctest -L shuffled replays the orders.
seed="${GRAVLOW_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}"
echo "== shuffled order: every test executable again, its cases shuffled with the seed $seed"
if ! (cd build/release && GTEST_RANDOM_SEED="$seed" ctest --output-on-failure -j "$jobs" -L shuffled); then
    echo "== FAILED: a case in a shuffled order (seed $seed); in build/release,"
    echo "   GTEST_RANDOM_SEED=$seed ctest --output-on-failure -L shuffled -R <name> replays it"
    exit 1
fi

# The built VST3 and LV2 in a real DAW (headless Ardour, a few minutes). GRAVLOW_ARDOUR=0 skips it.
if [[ "${GRAVLOW_ARDOUR:-1}" == 1 ]]; then
    echo "== real DAW: the VST3 and the LV2 in Ardour"
    artefacts=build/release/GravlowPlugin_artefacts/RelWithDebInfo
    if ! ARDOUR_CHECK_DIR="$PWD/build/release/ardour-check" \
        bash tests/ardour/run.sh "$artefacts/VST3/KZR Gravlow.vst3" "$artefacts/LV2/KZR Gravlow.lv2"; then
        echo "== FAILED: real DAW stage (the plug-in in Ardour): see the FAIL and CRASH lines above;"
        echo "   logs, session and exports in build/release/ardour-check/work"
        exit 1
    fi
fi

echo "== emulated processors: the engine's tests (waiting for them)"
emulated_status=0
wait "$emulated_run" || emulated_status=$?
cat build/emulated-cpus.log
if [[ "$emulated_status" != 0 ]]; then
    echo "== FAILED: the engine's tests on an emulated processor (above)"
    exit 1
fi

echo "== sanitizer tests (address, undefined): waiting for their build"
wait "$asan_build"
(cd build/asan && \
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs" -LE slow -E '\.gui$')

if [[ "$tsan" == 1 ]]; then
    echo "== sanitizer tests (thread): the threading tests, once their build is done"
    wait "$tsan_build"
    for tests in build/tsan/tests/gravlow_*_tests; do
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$tests" --gtest_filter='*Threading*'
    done
fi
