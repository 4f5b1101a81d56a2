#!/usr/bin/env bash
# Installs what is missing, builds the plug-in in Release (build/run: only the plug-in and the
# demonstration, no tests or benchmarks, no debug information), installs the LV2 and VST3 bundles
# into ~/.lv2 and ~/.vst3 and runs it: the Standalone app for a few seconds when a display is
# available, then in every case the demonstration, which loads the installed plug-in through
# JUCE's own plug-in hosting and prints what it does to a tone with rumble and DC.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# A tree of its own: the test command's optimised tree carries debug information for its tests.
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRAVLOW_BUILD_PLUGIN=ON -DGRAVLOW_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target GravlowPlugin_All gravlow_demo

artefacts="$build/GravlowPlugin_artefacts/Release"
mkdir -p "$HOME/.lv2" "$HOME/.vst3"
rm -rf "$HOME/.lv2/KZR Gravlow.lv2" "$HOME/.vst3/KZR Gravlow.vst3"
cp -R "$artefacts/LV2/KZR Gravlow.lv2" "$HOME/.lv2/"
cp -R "$artefacts/VST3/KZR Gravlow.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.lv2/KZR Gravlow.lv2 and $HOME/.vst3/KZR Gravlow.vst3"
echo "The Standalone app: $artefacts/Standalone/KZR Gravlow"

if [ -n "${DISPLAY:-}" ]; then
    echo
    echo "Starting the Standalone app for 10 seconds"
    status=0
    timeout 10 "$artefacts/Standalone/KZR Gravlow" || status=$?
    # 124: still running when the time was up, as it should be.
    if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
        echo "The Standalone app ended with status $status"
        exit "$status"
    fi
else
    echo
    echo "No display: the Standalone app is not started"
fi

echo
echo "Demonstration with the installed bundles:"
"$build/tests/host/gravlow_demo"
