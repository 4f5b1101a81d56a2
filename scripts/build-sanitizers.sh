#!/usr/bin/env bash
# Builds one of the test command's sanitizer trees (scripts/test.sh starts it in the background at
# the lowest priority, so it takes only the cores the other stages leave idle):
#   address  the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer, linked against
#            the JUCE modules of the optimised build (only our code is instrumented);
#   thread   the test files that hold threading tests (named *Threading*), with JUCE instrumented too.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

case "${1:-}" in
    address)
        cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DGRAVLOW_SANITIZE=address,undefined -DGRAVLOW_BUILD_PLUGIN=OFF -DGRAVLOW_BUILD_BENCH=OFF \
            -DGRAVLOW_TEST_EACH_CASE=OFF \
            -DGRAVLOW_PREBUILT_JUCE="$PWD/build/release/libgravlow_juce.a"
        cmake --build build/asan -j "$jobs"
        ;;
    thread)
        cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DGRAVLOW_SANITIZE=thread -DGRAVLOW_BUILD_PLUGIN=OFF -DGRAVLOW_BUILD_BENCH=OFF
        # The tree holds only the test executables of folders with threading tests.
        cmake --build build/tsan -j "$jobs"
        ;;
    *)
        echo "usage: $0 address|thread" >&2
        exit 2
        ;;
esac
